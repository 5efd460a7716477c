// The site settings card against the real back end: a new site is created, its connection
// tested against a real FTP server, saved with its password in the keyring only, and removed.
#include <filesystem>
#include <fstream>

#include "core/file_write.h"
#include "e2e/views_session.h"
#include "fixtures/ftp_server.h"
#include "fixtures/temp_dir.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

class SiteCard : public ViewsSession {
 protected:
  void SetUp() override {
    ViewsSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(server_.running()) << server_.error();
  }
  nlohmann::json stored_sites() {
    auto text = read_file(data_dir() / "sites.json");
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  }
  std::string output_once(const std::string& expected) {
    const std::string out = "document.querySelector('.site-form pre.output')?.textContent";
    return when(out + " === " + js_text(expected) + " && " + out);
  }

  test::FtpServerProcess server_;
  test::TempDir local_;
};

TEST_F(SiteCard, NewSiteIsTestedSavedWithItsPasswordInTheKeyringAndRemoved) {
  put(server_.home() / "www/index.html", "<h1>hi</h1>");
  put(server_.home() / "www/style.css", "h1{}");
  start_page(nlohmann::json::array({true}));
  set_up_master();

  click(".sidebar button[title='Create a new site']");
  when("document.querySelector('.settings-card .site-form input[name=name]')");
  // The card is measured invisibly, then shown centred in the window.
  EXPECT_EQ(when("(() => { const c = document.querySelector('.settings-card');"
                 " const r = c.getBoundingClientRect();"
                 " return getComputedStyle(c).visibility === 'visible' &&"
                 " Math.abs(r.left - Math.max(10, Math.round((innerWidth - r.width) / 2))) <= 1;"
                 " })()"),
            true);
  type(".site-form input[name=name]", "Kundenshop");
  type(".site-form input[name=group]", "  Kunden  ");
  type(".site-form input[name=localPath]", local_.path().string());
  type(".site-form input[name=host]", "127.0.0.1");
  type(".site-form input[name=port]", std::to_string(server_.port()));
  type(".site-form input[name=user]", server_.options().user);
  type(".site-form input[name=password]", server_.options().password);
  type(".site-form input[name=remotePath]", "/www");
  type(".site-form input[name=exclude]", ".psd cache,,.fla");

  click(".site-form button.test");
  EXPECT_EQ(output_once("Connected. Site root /www contains 2 entries."),
            "Connected. Site root /www contains 2 entries.");
  // The test used the typed password without storing it.
  const std::string id = stored_sites()[0]["id"];
  EXPECT_EQ(keyring().read(id).kind, SecretLookup::Kind::Missing);

  click(".site-form button.save");
  EXPECT_EQ(last_log("Site saved: Kundenshop"), "Site saved: Kundenshop");
  auto sites = stored_sites();
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites[0]["group"], "Kunden");
  EXPECT_EQ(sites[0]["port"], server_.port());
  EXPECT_EQ(sites[0]["exclude"], nlohmann::json({".psd", "cache", ".fla"}));
  EXPECT_EQ(sites[0]["hasPassword"], true);
  auto file = read_file(data_dir() / "sites.json");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->find(server_.options().password), std::string::npos);
  auto secret = keyring().read(id);
  EXPECT_EQ(secret.kind, SecretLookup::Kind::Found);
  EXPECT_EQ(secret.secret, server_.options().password);
  EXPECT_EQ(js("return document.querySelector('.site-form input[name=password]').value;"), "");

  // An empty password field tests with the stored password (here on the server's root).
  type(".site-form input[name=remotePath]", "/");
  click(".site-form button.test");
  EXPECT_EQ(output_once("Connected. Site root / contains 1 entries."),
            "Connected. Site root / contains 1 entries.");

  click(".site-form button.remove");
  EXPECT_EQ(last_log("Site removed: Kundenshop"), "Site removed: Kundenshop");
  EXPECT_EQ(when("document.querySelector('.settings-card') === null"), true);
  EXPECT_EQ(stored_sites(), nlohmann::json::array());
  EXPECT_EQ(keyring().read(id).kind, SecretLookup::Kind::Missing);
  EXPECT_NE(
      dialog_log().find("Remove site «Kundenshop» from the StageKeeper? Local files are kept."),
      std::string::npos)
      << dialog_log();
}

TEST_F(SiteCard, ResizedSizeIsStoredMovingKeepsAPartInsideAndReopeningCentresAgain) {
  write_sites(nlohmann::json::array({{{"id", "a"}, {"name", "Alpha"}, {"host", "ftp.a.test"}}}));
  start_page();
  set_up_master();
  click(".tabs button", "Settings");
  const std::string card = "document.querySelector('.settings-card')";
  when(card + " && getComputedStyle(" + card + ").visibility === 'visible'");
  const std::string stored = "JSON.parse(localStorage.getItem('layout:settingsSize'))";

  // The east edge widens the card and keeps its automatic height.
  int width = js("return Math.round(" + card + ".getBoundingClientRect().width);");
  drag_by(".settings-card .rz-e", 100, 40);
  EXPECT_EQ(when(stored), nlohmann::json({{"w", width + 100}, {"h", nullptr}}));
  EXPECT_EQ(js("return " + card + ".style.height;"), "auto");
  // The south-east corner fixes the height.
  int height = js("return Math.round(" + card + ".getBoundingClientRect().height);");
  drag_by(".settings-card .rz-se", 0, 30);
  EXPECT_EQ(when(stored + "?.h"), height + 30);

  // A double click on a handle goes back to the default size.
  double_click(".settings-card .rz-e");
  EXPECT_EQ(when(stored + "?.w === 860 && " + stored),
            nlohmann::json({{"w", 860}, {"h", nullptr}}));

  // Far to the left, 80 pixels stay inside; far up, the head stays below the top edge. The head
  // is held near its right end, so that the pointer at the window's edge takes the card further
  // than the bound.
  int grab =
      js("const h = document.querySelector('.settings-card .settings-head')"
         ".getBoundingClientRect(); const c = document.querySelector("
         "'.settings-card .settings-close').getBoundingClientRect();"
         " return Math.round(c.left - 12 - (h.left + h.right) / 2);");
  drag_by(".settings-card .settings-head", -5000, -5000, {grab, 0});
  EXPECT_EQ(js("const r = " + card + ".getBoundingClientRect(); return [r.right, r.top];"),
            nlohmann::json({80, 0}));

  // Closing every tab forgets the place: the next opening centres the card again.
  click(".settings-card .settings-close");
  when(card + " === null");
  click(".tabs button", "Settings");
  EXPECT_EQ(when("(() => { const c = " + card +
                 "; if (!c) return false;"
                 " const r = c.getBoundingClientRect();"
                 " return getComputedStyle(c).visibility === 'visible' &&"
                 " Math.abs(r.left - Math.max(10, Math.round((innerWidth - r.width) / 2))) <= 1;"
                 " })()"),
            true);
}

}  // namespace
}  // namespace sk::e2e
