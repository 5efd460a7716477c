// The master-password commands from outside, as the page sends them: the headless host with
// its real dispatcher and the real Secret Service keyring (the private one of
// scripts/with-keyring.sh).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "fixtures/command_args.h"
#include "fixtures/host_process.h"
#include "fixtures/master_entry_lock.h"
#include "fixtures/private_keyring.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

// Outside the private keyring these tests would replace the user's own master record, so
// they skip there, and fail under CI, where the keyring must be present.
class MasterThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_REQUIRE_PRIVATE_KEYRING();
    keyring = make_secret_service_store();
    lock.emplace(*keyring);
    ASSERT_TRUE(lock->held()) << "the keyring's master entry stayed busy";
  }

  // The "ok" value of an answer that must succeed, as compact JSON (the host's answers pass
  // through a JSON value here, so keys come sorted; the order is checked by the unit tests).
  static std::string ok(test::HostProcess& host, const std::string& cmd, const std::string& args) {
    return host.ok(cmd, nlohmann::json::parse(args)).dump();
  }
  static std::string err(test::HostProcess& host, const std::string& cmd, const std::string& args) {
    return host.err(cmd, nlohmann::json::parse(args));
  }
  // `json` with its keys sorted, as ok() gives it.
  static std::string sorted(const char* json) { return nlohmann::json::parse(json).dump(); }
  std::string entry() { return keyring->read(kMasterKey).secret; }

  std::shared_ptr<CredentialStore> keyring;
  std::optional<test::MasterEntryLock> lock;
};

TEST_F(MasterThroughHost, SetUpUnlockRevealLockAndChange) {
  test::HostProcess host;
  EXPECT_EQ(ok(host, "master_status", "{}"),
            sorted(R"({"configured":false,"unlocked":false,"email":""})"));
  const std::string site =
      (*host.call("site_save", R"({"site":{"name":"Kunde"},"password":"ftp-geheim"})"))["ok"]["id"];
  ok(host, "login_save",
     test::site_args(site,
                     {{"login", {{"id", "l1"}, {"label", "CMS"}}}, {"password", "cms-geheim"}}));
  EXPECT_EQ(err(host, "ftp_password", test::site_args(site)), "Master-Passwort erforderlich");

  EXPECT_EQ(ok(host, "master_setup",
               R"({"password":"Richtig Passwort 1","email":" kunde@example.org "})"),
            "null");
  EXPECT_THAT(entry(), ::testing::MatchesRegex(
                           R"(\{"hash":"\$argon2id\$v=19\$m=19456,t=2,p=1\$[A-Za-z0-9+/]{22})"
                           R"(\$[A-Za-z0-9+/]{43}","email":"kunde@example.org","reset":null\})"));
  EXPECT_EQ(ok(host, "master_status", "{}"),
            sorted(R"({"configured":true,"unlocked":true,"email":"kunde@example.org"})"));
  EXPECT_EQ(ok(host, "ftp_password", test::site_args(site)), R"("ftp-geheim")");
  EXPECT_EQ(ok(host, "login_password", test::site_args(site, {{"loginId", "l1"}})),
            R"("cms-geheim")");
  EXPECT_EQ(err(host, "login_password", test::site_args(site, {{"loginId", "l2"}})),
            "Kein Passwort gespeichert");

  EXPECT_EQ(ok(host, "master_lock", "{}"), "null");
  EXPECT_EQ(ok(host, "master_status", "{}"),
            sorted(R"({"configured":true,"unlocked":false,"email":"ku•••@example.org"})"));
  EXPECT_EQ(err(host, "ftp_password", test::site_args(site)), "Master-Passwort erforderlich");
  EXPECT_EQ(err(host, "master_unlock", R"({"password":"Richtig Passwort 1 "})"),
            "Falsches Master-Passwort");
  EXPECT_EQ(ok(host, "master_unlock", R"({"password":"Richtig Passwort 1"})"), "null");
  EXPECT_EQ(ok(host, "ftp_password", test::site_args(site)), R"("ftp-geheim")");

  const std::string before = entry();
  EXPECT_EQ(ok(host, "master_change",
               R"({"current":"Richtig Passwort 1","password":"Neues Passwort 2","email":null})"),
            "null");
  EXPECT_NE(entry(), before);
  EXPECT_THAT(entry(), ::testing::EndsWith(R"(","email":"kunde@example.org","reset":null})"));
  EXPECT_EQ(ok(host, "site_delete", R"({"id":")" + site + R"("})"), "null");
  EXPECT_EQ(host.finish(), 0);

  // The record outlives the process; the window does not.
  test::HostProcess second({"XDG_DATA_HOME=" + host.xdg_data_home().string()});
  EXPECT_EQ(ok(second, "master_status", "{}"),
            sorted(R"({"configured":true,"unlocked":false,"email":"ku•••@example.org"})"));
  EXPECT_EQ(err(second, "master_setup", R"({"password":"Anderes Passwort","email":"a@b.de"})"),
            "Das Master-Passwort ist bereits eingerichtet");
  EXPECT_EQ(err(second, "master_unlock", R"({"password":"Richtig Passwort 1"})"),
            "Falsches Master-Passwort");
  EXPECT_EQ(ok(second, "master_unlock", R"({"password":"Neues Passwort 2"})"), "null");
  EXPECT_EQ(ok(second, "master_status", "{}"),
            sorted(R"({"configured":true,"unlocked":true,"email":"kunde@example.org"})"));
  EXPECT_EQ(second.finish(), 0);
}

TEST_F(MasterThroughHost, AnEntryThatDoesNotReadIsReplacedBySetup) {
  ASSERT_TRUE(keyring->write(kMasterKey, R"({"hash":"h","email":"e@x.de","reset":{"tries":1}})"));
  test::HostProcess host;
  EXPECT_EQ(ok(host, "master_status", "{}"),
            sorted(R"({"configured":false,"unlocked":false,"email":""})"));
  EXPECT_EQ(err(host, "master_unlock", R"({"password":"irgendwas"})"),
            "Kein Master-Passwort eingerichtet");
  EXPECT_EQ(err(host, "master_setup", R"({"password":"kurz","email":"a@b.de"})"),
            "Das Master-Passwort muss mindestens 8 Zeichen lang sein");
  EXPECT_EQ(ok(host, "master_setup", R"({"password":"lang genug","email":"a@b.de"})"), "null");
  EXPECT_THAT(entry(), ::testing::EndsWith(R"(","email":"a@b.de","reset":null})"));
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace sk
