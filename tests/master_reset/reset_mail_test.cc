// master_forgot and master_reset through the real dispatcher, with an in-memory store and the
// HTTPS stub as the vendor's web service (address, token and the stub's CA given through the
// environment, as a deployment gives them).
#include "app/master_reset_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "fixtures/command_harness.h"
#include "fixtures/https_stub.h"
#include "master/master_record.h"
#include "master/reset.h"
#include "master/secret_hash.h"
#include "secrets/memory_store.h"

namespace sk {
namespace {

using test::StubRoute;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// Runs the reset by mail from the request to the new password, through the same commands the page
// sends. The stub records each mail request, and the tests take the code from there, because the
// store keeps just its hash. After each step they read the record back from the memory store to
// see what was really saved. A master password has to be set up before a reset can be requested,
// and a reset requested before a code can be redeemed.
constexpr const char* kToken = "twrt-0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kEmail = "anna.muster@example.org";
constexpr const char* kMasked = "an••••••@example.org";

class ResetByMail : public ::testing::Test {
 protected:
  // The test keeps its own hold on `control`, so that it can make the store's writes fail later.
  // `control` must stay declared before `h`, whose store is built from it.
  ResetByMail() : control(std::make_shared<MemoryStoreControl>()), h(make_memory_store(control)) {}

  void SetUp() override {
    ASSERT_TRUE(stub.running()) << stub.error();
    ::setenv("STAGEKEEPER_SERVICE_URL", stub.base_url().c_str(), 1);
    ::setenv("STAGEKEEPER_CA_FILE", stub.ca_file().c_str(), 1);
    ::setenv("STAGEKEEPER_RESET_TOKEN", kToken, 1);
    stub.set_route(kResetMailPath, StubRoute::answer(200, "{\"sent\":true}"));
  }
  // The variables belong to the whole process; left set, they would reach the next test that runs
  // in it.
  void TearDown() override {
    ::unsetenv("STAGEKEEPER_SERVICE_URL");
    ::unsetenv("STAGEKEEPER_CA_FILE");
    ::unsetenv("STAGEKEEPER_RESET_TOKEN");
  }

  // Ends with the window closed by hand, so that a later look at unlocked_until shows the effect
  // of the command under test alone.
  void set_up_master() {
    auto r = h.call("master_setup",
                    std::string(R"({"password":"altes-passwort","email":")") + kEmail + "\"}");
    ASSERT_TRUE(r) << r.error();
    h.state().master->unlocked_until.reset();
  }
  Result<std::string> forgot(const char* lang = "de") {
    return h.call("master_forgot", std::string(R"({"lang":")") + lang + "\"}");
  }
  // Both texts go into the JSON unescaped, so they must already be valid inside a JSON string.
  Result<std::string> reset(const std::string& code, const std::string& password) {
    return h.call("master_reset", R"({"code":")" + code + R"(","password":")" + password + "\"}");
  }
  // The code of the last mail the stub received.
  std::string mailed_code() {
    auto requests = stub.requests();
    if (requests.empty()) return "";
    return nlohmann::json::parse(requests.back().body).value("code", "");
  }
  // Reads the saved entry directly, so it shows what was stored. There must be a readable record,
  // or value() fails.
  Stored record() { return read_stored(h.state().secrets->read(kMasterKey).secret).value(); }

  std::shared_ptr<MemoryStoreControl> control;
  test::CommandHarness h;
  test::HttpsStub stub;
};

TEST_F(ResetByMail, ForgotPostsTheCodeWithTheTokenAndKeepsItsHash) {
  set_up_master();
  const int64_t before = system_wall_clock();
  auto r = forgot("en");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, std::string("\"") + kMasked + "\"");

  auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/reset-mail.php");
  EXPECT_EQ(requests[0].header("X-TW-Token"), kToken);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  const std::string code = mailed_code();
  EXPECT_THAT(code, MatchesRegex("[0-9]{6}"));
  EXPECT_EQ(requests[0].body,
            R"({"code":")" + code + R"(","email":")" + kEmail + R"(","lang":"en"})");

  Stored stored = record();
  ASSERT_TRUE(stored.reset.has_value());
  EXPECT_TRUE(verify_secret(code, stored.reset->hash));
  EXPECT_EQ(stored.reset->tries, 0);
  // The code lives 1800 s. The clock may tick during the call, so the expiry is held between the
  // times taken before and after it.
  EXPECT_GE(stored.reset->expires, before + 1800);
  EXPECT_LE(stored.reset->expires, system_wall_clock() + 1800);
  EXPECT_FALSE(h.state().master->unlocked_until.has_value());
}

TEST_F(ResetByMail, RightCodeWithBlanksSetsTheNewPasswordOnce) {
  set_up_master();
  ASSERT_TRUE(forgot());
  const std::string code = mailed_code();
  // Seven characters, one too few. The password is checked before the code is used up, so a typing
  // slip costs neither the code nor a try.
  EXPECT_EQ(reset(code, "kurz7ch").error(),
            "Das Master-Passwort muss mindestens 8 Zeichen lang sein");
  ASSERT_TRUE(record().reset.has_value());  // still pending, no try counted
  EXPECT_EQ(record().reset->tries, 0);

  // The doubled backslashes reach the parser as JSON escapes, so the command receives a real
  // newline and a tab around the code.
  auto r = reset(" \\n" + code + "\\t ", "neues-passwort");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "null");
  EXPECT_TRUE(h.state().master->unlocked_until.has_value());
  Stored stored = record();
  EXPECT_FALSE(stored.reset.has_value());
  EXPECT_EQ(stored.email, kEmail);
  EXPECT_TRUE(verify_secret("neues-passwort", stored.hash));
  EXPECT_FALSE(verify_secret("altes-passwort", stored.hash));
  // Success removed the reset from the record, so the same code cannot be used twice.
  EXPECT_EQ(reset(code, "neues-passwort").error(), kNoResetPending);
}

TEST_F(ResetByMail, FiveWrongCodesCountAndTheSixthTryVoidsTheReset) {
  set_up_master();
  ASSERT_TRUE(forgot());
  const std::string code = mailed_code();
  // The real code is random and may itself be "000000", so the wrong one is chosen to differ from
  // it.
  const std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(reset(wrong, "neues-passwort").error(), kWrongCode);
    EXPECT_EQ(record().reset->tries, i);
  }
  // Five tries are used up, so even the right code is refused and the reset is dropped. The call
  // after that finds nothing pending.
  EXPECT_EQ(reset(code, "neues-passwort").error(), kResetExpired);
  EXPECT_FALSE(record().reset.has_value());
  EXPECT_EQ(reset(code, "neues-passwort").error(), kNoResetPending);
}

TEST_F(ResetByMail, RefusedMailLeavesTheEarlierCodeWorking) {
  set_up_master();
  ASSERT_TRUE(forgot());
  const std::string first = mailed_code();
  const Stored before = record();
  struct Case {
    int status;
    std::string error;
  } cases[] = {
      {429, kTooManyRequests},
      {500, std::string(kMailFailed) + stub.base_url() + "/api/reset-mail.php: status code 500"},
      {403, std::string(kMailFailed) + stub.base_url() + "/api/reset-mail.php: status code 403"},
  };
  for (const auto& c : cases) {
    stub.set_route(kResetMailPath, StubRoute::answer(c.status, "refused"));
    auto r = forgot();
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_THAT(r.error(), Not(HasSubstr(kToken)));
    // The new hash may be saved only once the service has accepted the mail. Saved earlier, it
    // would void the code the user already holds in favour of one that was not sent.
    EXPECT_EQ(record().reset->hash, before.reset->hash) << c.status;
  }
  EXPECT_TRUE(reset(first, "neues-passwort")) << "the first code still counts";
}

TEST_F(ResetByMail, UnreachableServiceIsTheClientsDescription) {
  set_up_master();
  // Port 1 on the loopback address normally has no listener, so the connection is refused at once.
  // The wording after "Connection Failed: " is left open.
  const std::string dead = "https://127.0.0.1:1";
  ::setenv("STAGEKEEPER_SERVICE_URL", dead.c_str(), 1);
  auto r = forgot();
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), StartsWith(std::string(kMailFailed) + dead +
                                    "/api/reset-mail.php: Connection Failed: "));
  EXPECT_FALSE(record().reset.has_value());
}

TEST_F(ResetByMail, WithoutRecordOrSettingsNothingIsSent) {
  EXPECT_EQ(forgot().error(), "Kein Master-Passwort eingerichtet");
  EXPECT_EQ(reset("123456", "neues-passwort").error(), "Kein Master-Passwort eingerichtet");
  set_up_master();
  EXPECT_EQ(reset("123456", "neues-passwort").error(), kNoResetPending);
  ::setenv("STAGEKEEPER_RESET_TOKEN", "", 1);
  // An empty token counts as a missing one, and so does the empty address further down.
  EXPECT_EQ(forgot().error(), kResetUnavailable);
  ::unsetenv("STAGEKEEPER_RESET_TOKEN");
  EXPECT_EQ(forgot().error(), kResetUnavailable);
  ::setenv("STAGEKEEPER_RESET_TOKEN", kToken, 1);
  ::setenv("STAGEKEEPER_SERVICE_URL", "", 1);
  EXPECT_EQ(forgot().error(), kResetUnavailable);
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(ResetByMail, ChangeDuringTheMailRequestIsNotBlockedAndSurvives) {
  set_up_master();
  // The held-back answer keeps the mail request open long enough for the change to fall inside it.
  stub.set_route(kResetMailPath, StubRoute::answer(200).delayed(5));
  std::atomic<bool> forgot_done{false};
  Result<std::string> forgot_answer = fail("not answered");
  std::thread request([&] {
    forgot_answer = forgot();
    forgot_done = true;
  });
  // Waits up to 200 * 20 ms = 4 s for the request to arrive. By then master_forgot has read the
  // old address; an earlier change could send the mail to the new one.
  for (int i = 0; i < 200 && stub.requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The master lock is free while the mail request runs.
  auto changed =
      h.call("master_change", R"({"current":"altes-passwort","email":"neu@example.org"})");
  // Not fatal on purpose: returning before join() would destroy a running std::thread, which ends
  // the whole process.
  EXPECT_TRUE(changed) << changed.error();
  // Shows that the change finished while the request was still open, so it did not wait for it.
  EXPECT_FALSE(forgot_done.load());
  // Must come before forgot_answer is read, as the thread writes it without a lock.
  request.join();
  ASSERT_TRUE(forgot_answer) << forgot_answer.error();
  EXPECT_EQ(*forgot_answer, std::string("\"") + kMasked + "\"");  // where the mail went
  Stored stored = record();
  // The reset has to be added to the record as it is now; saving the copy read before the mail
  // would bring the old address back.
  EXPECT_EQ(stored.email, "neu@example.org");
  ASSERT_TRUE(stored.reset.has_value());
  EXPECT_TRUE(verify_secret(mailed_code(), stored.reset->hash));
}

TEST_F(ResetByMail, FailedStoreOfAWrongTryIsTheStoresTextAndCountsNothing) {
  set_up_master();
  ASSERT_TRUE(forgot());
  const std::string wrong = mailed_code() == "000000" ? "000001" : "000000";
  control->fail_writes = true;
  auto r = reset(wrong, "neues-passwort");
  control->fail_writes = false;
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), StartsWith("Passwort speichern fehlgeschlagen: "));
  // The raised count never reached the store, so the saved record still says 0.
  EXPECT_EQ(record().reset->tries, 0);
}

}  // namespace
}  // namespace sk
