// Export and import from outside, as the page sends them: the headless host with the real
// dispatcher and the private Secret Service keyring of scripts/with-keyring.sh. The passwords
// travel only through the keyring and the encrypted file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/file_write.h"
#include "fixtures/host_process.h"
#include "fixtures/master_entry_lock.h"
#include "fixtures/private_keyring.h"
#include "fixtures/temp_dir.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

// Sends a site and its passwords through a whole round trip in a separate host process: save,
// export, delete, import, then read the passwords back. SetUp requires the private keyring and
// takes the lock on its master entry before a test may set a master password. The static helpers
// wrap the host's calls, and ok allows a minute for a command. The lock is declared after the
// store it was made from, so it is destroyed first, while the store still exists.
class ExchangeThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_REQUIRE_PRIVATE_KEYRING();
    keyring = make_secret_service_store();
    lock.emplace(*keyring);  // the export needs a master password, whose entry is shared
    ASSERT_TRUE(lock->held()) << "the keyring's master entry stayed busy";
  }

  static nlohmann::json ok(test::HostProcess& host, const std::string& cmd,
                           const nlohmann::json& args) {
    return host.ok(cmd, args, std::chrono::seconds(60));
  }
  static std::string err(test::HostProcess& host, const std::string& cmd,
                         const nlohmann::json& args) {
    return host.err(cmd, args);
  }

  std::shared_ptr<CredentialStore> keyring;
  std::optional<test::MasterEntryLock> lock;
};

TEST_F(ExchangeThroughHost, ExportDeleteAndImportRestoreSiteAndPasswords) {
  test::HostProcess host;
  test::TempDir out;
  const std::string file = (out.path() / "sites.twsites").string();
  ok(host, "master_setup", {{"password", "Master-Passw0rt"}, {"email", "chef@example.test"}});
  // Locked explicitly, so the refusal below does not depend on the state that master_setup leaves
  // behind.
  ok(host, "master_lock", nlohmann::json::object());
  EXPECT_EQ(err(host, "export_sites",
                {{"ids", nlohmann::json::array()}, {"path", file}, {"password", "export-rt-1"}}),
            "Master-Passwort erforderlich");
  ok(host, "master_unlock", {{"password", "Master-Passw0rt"}});

  auto site = ok(host, "site_save",
                 {{"site", {{"name", "Rundreise"}, {"localPath", "/srv/rundreise"}}},
                  {"password", "ftp-rundreise"}});
  // No id was sent, so the host chose it. The steps below use this one to show that the import
  // brings the site back under the same id.
  const std::string id = site["id"];
  auto with_login = ok(host, "login_save",
                       {{"siteId", id}, {"login", {{"label", "Panel"}}}, {"password", "panel-rt"}});
  const std::string login_id = with_login["logins"][0]["id"];

  EXPECT_EQ(ok(host, "export_sites", {{"ids", {id}}, {"path", file}, {"password", "export-rt-1"}}),
            1);
  // Deleting the site also removes its password from the keyring, as the next check shows. What is
  // read after the import must therefore come from the file.
  ok(host, "site_delete", {{"id", id}});
  EXPECT_EQ(err(host, "ftp_password", {{"siteId", id}}), "Kein Passwort gespeichert");

  EXPECT_EQ(ok(host, "import_sites", {{"path", file}, {"password", "export-rt-1"}}),
            nlohmann::json::parse(R"({"added":1,"updated":0,"skipped":0})"));
  EXPECT_EQ(ok(host, "ftp_password", {{"siteId", id}}), "ftp-rundreise");
  EXPECT_EQ(ok(host, "login_password", {{"siteId", id}, {"loginId", login_id}}), "panel-rt");
  auto list = ok(host, "sites_list", nlohmann::json::object());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Rundreise");
  EXPECT_EQ(list[0]["hasPassword"], true);
  EXPECT_EQ(list[0]["logins"][0]["hasPassword"], true);

  ok(host, "site_delete", {{"id", id}});  // leaves the shared keyring as it was
  // The host has to end normally before the files are read, so their contents are final.
  EXPECT_EQ(host.finish(), 0);
  // Neither the encrypted export nor the saved list may hold a password as plain text. A file that
  // cannot be read fails the test instead of passing as one without a match.
  for (const auto& path : {std::filesystem::path(file), host.data_dir() / "sites.json"}) {
    auto text = read_file(path);
    ASSERT_TRUE(text.ok()) << path << ": " << text.error();
    EXPECT_EQ(text->find("ftp-rundreise"), std::string::npos) << path;
    EXPECT_EQ(text->find("panel-rt"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace sk
