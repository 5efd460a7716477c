// site_test and disconnect through the dispatcher, against pyftpdlib and the fake server.
#include "app/remote_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/json_reader.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "ftp/pool.h"
#include "secrets/credential_store.h"
#include "sites/site_json.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

std::string Answer(const Result<std::string>& r) {
  return r.ok() ? *r : "error: " + r.error();
}

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << server_.error();
    fs::create_directories(server_.home() / "www" / "img");
    std::ofstream(server_.home() / "a.txt") << "a";
    std::ofstream(server_.home() / "b.txt") << "b";
  }
  // A finished task may still hold its closure (and with it the task pool) for a moment;
  // let it go before the harness does.
  void TearDown() override { h_.app().tasks->wait_idle(); }
  // The site as the page sends it, with `extra` members added.
  std::string SiteJson(const std::string& extra = "") const {
    return R"({"id":"s-1","name":"Kunde","host":"127.0.0.1","port":)" +
           std::to_string(server_.port()) + R"(,"user":")" + server_.options().user +
           R"(","passive":true)" + extra + "}";
  }
  std::string Call(const std::string& site_json, const std::string& password_member) {
    return Answer(h_.call("site_test", R"({"site":)" + site_json + password_member + "}"));
  }
  std::string WithPassword() const {
    return R"(,"password":")" + server_.options().password + "\"";
  }

  test::FtpServerProcess server_;
  test::CommandHarness h_;
};

TEST_F(SiteTest, AnswersTheRootAndHowManyEntriesItHolds) {
  EXPECT_EQ(Call(SiteJson(), WithPassword()), "\"Verbunden. Site-Root / enthält 3 Einträge.\"");
  EXPECT_EQ(Call(SiteJson(R"(,"remotePath":"www/")"), WithPassword()),
            "\"Verbunden. Site-Root /www enthält 1 Einträge.\"");
}

TEST_F(SiteTest, UnreadableRootIsReportedAfterTheLogin) {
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
    std::lock_guard<std::mutex> hold(h_.state().sites->lock);
    h_.state().sites->sites.push_back(*site_from_value(*parse_json(SiteJson())));
  }
  for (const std::string& member :
       {std::string(), std::string(R"(,"password":null)"), std::string(R"(,"password":"")")}) {
    EXPECT_EQ(Call(SiteJson(), member), "\"Verbunden. Site-Root / enthält 3 Einträge.\"") << member;
  }
}

TEST_F(SiteTest, NeverTouchesThePool) {
  ASSERT_EQ(Call(SiteJson(), WithPassword()).rfind("\"Verbunden.", 0), 0u);
  std::lock_guard<std::mutex> hold(h_.state().pools->lock);
  EXPECT_TRUE(h_.state().pools->by_site.empty());
}

TEST_F(SiteTest, EmptyHostIsRefusedBeforeConnecting) {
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
  auto a = pool_checkout(*h.state().pools, *h.state().secrets, site, false);
  auto b = pool_checkout(*h.state().pools, *h.state().secrets, site, false);
  ASSERT_TRUE(a.ok() && b.ok());
  pool_return(*h.state().pools, site.id, std::move(a).value(), false);
  pool_return(*h.state().pools, site.id, std::move(b).value(), false);

  EXPECT_EQ(Answer(h.call("disconnect", R"({"siteId":"s-9"})")), "null");
  int quits = 0;
  for (const std::string& line : fake.transcript()) quits += line == "QUIT";
  EXPECT_EQ(quits, 2);
  EXPECT_TRUE(site_pool(*h.state().pools, site.id)->idle.empty());
}

TEST(Disconnect, UnknownSiteOnlyCreatesAnEmptyPool) {
  test::CommandHarness h;
  EXPECT_EQ(Answer(h.call("disconnect", R"({"siteId":"nobody"})")), "null");
  std::lock_guard<std::mutex> hold(h.state().pools->lock);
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
