// site_test and disconnect through the dispatcher, against pyftpdlib and the fake server.
#include "app/remote_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/json_reader.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "fixtures/silent_ftp_server.h"
#include "ftp/pool.h"
#include "secrets/credential_store.h"
#include "sites/site_json.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Puts both outcomes into one string so that a test can compare them in a single line. A text
// answered on success keeps its JSON quotes and so cannot be mistaken for the "error: " form.
std::string Answer(const Result<std::string>& r) {
  return r.ok() ? *r : "error: " + r.error();
}

// The harness is declared after the server and therefore destroyed first, while the server is
// still there. Both are new for each test.
class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << server_.error();
    // These entries fix the counts expected below: the root holds www, a.txt and b.txt, so 3, and
    // www holds only img, so 1.
    fs::create_directories(server_.home() / "www" / "img");
    std::ofstream(server_.home() / "a.txt") << "a";
    std::ofstream(server_.home() / "b.txt") << "b";
  }
  // A finished task may still hold its closure (and with it the task pool) for a moment;
  // let it go before the harness does.
  void TearDown() override { h_.app().tasks->wait_idle(); }
  // The site as the page sends it, with `extra` members added.
  std::string SiteJson(const std::string& extra = "") const {
    // `extra` is pasted in before the closing brace, so it has to begin with a comma.
    return R"({"id":"s-1","name":"Kunde","host":"127.0.0.1","port":)" +
           std::to_string(server_.port()) + R"(,"user":")" + server_.options().user +
           R"(","passive":true)" + extra + "}";
  }
  // The password travels beside "site", not inside it. `password_member` is either empty, which
  // leaves the member out, or starts with a comma.
  std::string Call(const std::string& site_json, const std::string& password_member) {
    return Answer(h_.call("site_test", R"({"site":)" + site_json + password_member + "}"));
  }
  std::string WithPassword() const {
    return R"(,"password":")" + server_.options().password + "\"";
  }

  test::FtpServerProcess server_;
  test::CommandHarness h_;
};

// The answer shows the root in its cleaned form: "www/" from the form becomes "/www".
TEST_F(SiteTest, AnswersTheRootAndHowManyEntriesItHolds) {
  EXPECT_EQ(Call(SiteJson(), WithPassword()), "\"Verbunden. Site-Root / enthält 3 Einträge.\"");
  EXPECT_EQ(Call(SiteJson(R"(,"remotePath":"www/")"), WithPassword()),
            "\"Verbunden. Site-Root /www enthält 1 Einträge.\"");
}

TEST_F(SiteTest, UnreadableRootIsReportedAfterTheLogin) {
  // Only the start is compared, up to the code 550; the words after it are the server's own.
  const std::string got = Call(SiteJson(R"(,"remotePath":"/missing")"), WithPassword());
  EXPECT_EQ(
      got.rfind("error: Login ok, aber Site-Root /missing nicht lesbar: Server meldet: 550 ", 0),
      0u)
      << got;
}

TEST_F(SiteTest, WrongPasswordIsALoginFailure) {
  EXPECT_EQ(Call(SiteJson(), R"(,"password":"falsch")"),
            "error: Login fehlgeschlagen: Server meldet: 530 Authentication failed.");
}

TEST_F(SiteTest, MissingNullOrEmptyPasswordUsesTheStoredOne) {
  ASSERT_TRUE(store_password(*h_.state().secrets, "s-1", server_.options().password).ok());
  {
    // The site is saved with the server the form names, so its stored password may go there.
    MutexLock hold(h_.state().sites->lock);
    h_.state().sites->sites.push_back(*read_from_value(*parse_json(SiteJson()), read_site));
  }
  // A member left out, a null and an empty text all mean that no password was typed, and all three
  // must lead to the stored one.
  for (const std::string& member :
       {std::string(), std::string(R"(,"password":null)"), std::string(R"(,"password":"")")}) {
    EXPECT_EQ(Call(SiteJson(), member), "\"Verbunden. Site-Root / enthält 3 Einträge.\"") << member;
  }
}

// A successful test must leave by_site without any entry, not even an empty pool. The login is
// checked first, since a failed connection would make the pool check pass for nothing.
TEST_F(SiteTest, NeverTouchesThePool) {
  ASSERT_EQ(Call(SiteJson(), WithPassword()).rfind("\"Verbunden.", 0), 0u);
  MutexLock hold(h_.state().pools->lock);
  EXPECT_TRUE(h_.state().pools->by_site.empty());
}

TEST_F(SiteTest, EmptyHostIsRefusedBeforeConnecting) {
  // Blanks count as no host. No server is needed here, as the refusal comes before any connection.
  EXPECT_EQ(Call(R"({"id":"s-2","host":"  "})", ""), "error: Kein FTP-Host eingetragen");
}

TEST(Disconnect, QuitsTheIdleConnectionsAndAnswersNull) {
  test::FakeFtpServer fake;
  test::CommandHarness h;
  Site site;
  site.id = "s-9";
  site.host = "127.0.0.1";
  site.port = fake.port();
  site.user = "u";
  // Both connections are checked out before either is returned. Returning the first one early
  // would let the second checkout reuse it, and there would be only one QUIT to count.
  auto a = pool_checkout(*h.state().pools, *h.state().secrets, site, false);
  auto b = pool_checkout(*h.state().pools, *h.state().secrets, site, false);
  ASSERT_TRUE(a.ok() && b.ok());
  pool_return(*h.state().pools, site.id, std::move(a).value(), false);
  pool_return(*h.state().pools, site.id, std::move(b).value(), false);

  EXPECT_EQ(Answer(h.call("disconnect", R"({"siteId":"s-9"})")), "null");
  // disconnect answers before the QUITs are done, so the transcript is complete only after this
  // wait.
  h.state().pools->quits.wait_all();
  int quits = 0;
  for (const std::string& line : fake.transcript()) quits += line == "QUIT";
  EXPECT_EQ(quits, 2);
  EXPECT_TRUE(site_pool(*h.state().pools, site.id)->idle.empty());
}

TEST(SiteTestSilent, AServerThatNeverGreetsIsAnsweredWithTheTimeOut) {
  test::SilentFtpServer server(test::SilentAt::Greeting);
  test::CommandHarness h;
  // Shortened before the call so that the time-out comes well within the ten seconds the harness
  // waits for an answer.
  h.state().pools->idle_timeout = std::chrono::milliseconds(300);
  const std::string site = R"({"id":"s-1","host":"127.0.0.1","port":)" +
                           std::to_string(server.port()) + R"(,"user":"u","passive":true})";
  EXPECT_EQ(Answer(h.call("site_test", R"({"site":)" + site + R"(,"password":"pw"})",
                          std::chrono::seconds(10))),
            "error: Connection error: Connection timed out (os error 110)");
  // This test has no fixture whose TearDown could wait, so it lets the finished task go itself
  // before the harness is destroyed.
  h.app().tasks->wait_idle();
}

// The commands that disconnect a site answer without waiting for a server that never answers
// QUIT, however many connections are pooled; the pool is empty when they answer.
class DisconnectSilent : public ::testing::TestWithParam<const char*> {};

TEST_P(DisconnectSilent, AnswersAtOnceAndEmptiesThePool) {
  test::SilentFtpServer server(test::SilentAt::Quit);
  test::CommandHarness h;
  Site site = server.site("s-9");
  // Four connections are held at the same time below, so the site has to allow that many.
  site.connections = 4;
  ASSERT_TRUE(store_password(*h.state().secrets, site.id, "pw").ok());
  {
    MutexLock hold(h.state().sites->lock);
    h.state().sites->sites.push_back(site);
  }
  // All four are kept until the last one is open and only then returned, which leaves four idle
  // connections in the pool and not one used four times.
  std::vector<PooledConn> held;
  for (int i = 0; i < 4; ++i) {
    auto conn = pool_checkout(*h.state().pools, *h.state().secrets, site, false);
    ASSERT_TRUE(conn.ok()) << conn.error();
    held.push_back(std::move(conn).value());
  }
  for (PooledConn& conn : held) pool_return(*h.state().pools, site.id, std::move(conn), false);

  const std::string command = GetParam();
  // site_save sends the site under the same id with a new name and no user, so this is a change to
  // a saved site. The last branch serves every other command name with a plain siteId.
  const std::string args = command == "site_save"
                               ? R"({"site":{"id":"s-9","name":"Neu","host":"127.0.0.1","port":)" +
                                     std::to_string(server.port()) + "}}"
                           : command == "site_delete" ? R"({"id":"s-9"})"
                                                      : R"({"siteId":"s-9"})";
  const auto start = std::chrono::steady_clock::now();
  auto answer = h.call(command, args);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(answer.ok()) << answer.error();
  // Waiting for even one QUIT would break this bound, and four in a row would take four times
  // kQuitTimeout.
  EXPECT_LT(took, kQuitTimeout / 3);  // one silent QUIT alone takes the whole bound
  {
    auto pool = site_pool(*h.state().pools, site.id);
    MutexLock hold(pool->lock);
    EXPECT_TRUE(pool->idle.empty());
    // `open` is checked besides the idle list: connections still counted as open would go on using
    // up the site's limit.
    EXPECT_EQ(pool->open, 0u);
  }
  EXPECT_TRUE(server.wait_silent(std::chrono::seconds(5), 4));  // all four were asked to QUIT
}

// Each name becomes one run of the test through GetParam(). A command added here also needs its
// arguments in the test, unless a siteId is all it takes.
INSTANTIATE_TEST_SUITE_P(Commands, DisconnectSilent,
                         ::testing::Values("disconnect", "site_save", "site_delete"));

// An id that belongs to no saved site is not an error for disconnect. Looking up its pool creates
// the entry, which is why the count is 1 afterwards.
TEST(Disconnect, UnknownSiteOnlyCreatesAnEmptyPool) {
  test::CommandHarness h;
  EXPECT_EQ(Answer(h.call("disconnect", R"({"siteId":"nobody"})")), "null");
  MutexLock hold(h.state().pools->lock);
  EXPECT_EQ(h.state().pools->by_site.count("nobody"), 1u);
}

TEST(Disconnect, MissingSiteIdIsTheArgumentError) {
  test::CommandHarness h;
  EXPECT_EQ(Answer(h.call("disconnect", "{}")),
            "error: invalid args `siteId` for command `disconnect`: command disconnect missing "
            "required key siteId");
}

}  // namespace
}  // namespace sk
