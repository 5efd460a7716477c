// The reset by mailed code from outside, as the page sends it: the headless host with its
// real dispatcher and the private keyring of scripts/with-keyring.sh, the HTTPS stub as the
// vendor's web service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "fixtures/host_process.h"
#include "fixtures/https_stub.h"
#include "fixtures/master_entry_lock.h"
#include "fixtures/private_keyring.h"
#include "master/reset.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kToken = "twrt-fedcba9876543210fedcba9876543210fedcba9876543210";

// Outside the private keyring this would replace the user's own master record, so it skips
// there, and fails under CI, where the keyring must be present.
class ResetThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_REQUIRE_PRIVATE_KEYRING();
    ASSERT_TRUE(stub.running()) << stub.error();
    keyring = make_secret_service_store();
    lock.emplace(*keyring);
    ASSERT_TRUE(lock->held()) << "the keyring's master entry stayed busy";
  }

  // The whole answer line, as JSON text, so a test can look for what must not be in it.
  std::string call(test::HostProcess& host, const std::string& cmd, const std::string& args) {
    auto a = host.call(cmd, args);
    std::string line = a ? a->dump() : "no answer to " + cmd;
    EXPECT_THAT(line, Not(HasSubstr(kToken)));
    return line;
  }

  test::HttpsStub stub;
  std::shared_ptr<CredentialStore> keyring;
  std::optional<test::MasterEntryLock> lock;
};

TEST_F(ResetThroughHost, MailedCodeSetsANewPassword) {
  stub.set_route(kResetMailPath, test::StubRoute::answer(200));
  test::HostProcess host({"STAGEKEEPER_SERVICE_URL=" + stub.base_url(),
                          "STAGEKEEPER_CA_FILE=" + stub.ca_file().string(),
                          std::string("STAGEKEEPER_RESET_TOKEN=") + kToken});
  EXPECT_EQ(call(host, "master_setup", R"({"password":"altes-passwort","email":"ku@example.org"})"),
            R"({"id":1,"ok":null})");
  EXPECT_EQ(call(host, "master_lock", "{}"), R"({"id":2,"ok":null})");
  EXPECT_EQ(call(host, "master_forgot", R"({"lang":"de"})"), R"({"id":3,"ok":"ku•@example.org"})");
  ASSERT_EQ(stub.requests().size(), 1u);
  EXPECT_EQ(stub.requests()[0].header("X-TW-Token"), kToken);
  const std::string code = nlohmann::json::parse(stub.requests()[0].body)["code"];

  EXPECT_EQ(call(host, "master_reset", R"({"code":"000000x","password":"neues-passwort"})"),
            R"({"err":"Falscher Code","id":4})");
  EXPECT_EQ(call(host, "master_reset", R"({"code":")" + code + R"(","password":"neues-passwort"})"),
            R"({"id":5,"ok":null})");
  EXPECT_EQ(call(host, "master_lock", "{}"), R"({"id":6,"ok":null})");
  EXPECT_EQ(call(host, "master_unlock", R"({"password":"neues-passwort"})"),
            R"({"id":7,"ok":null})");
  for (const auto& e : host.events()) EXPECT_THAT(e.dump(), Not(HasSubstr(kToken)));
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace sk
