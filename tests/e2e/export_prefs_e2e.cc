// The export dialog and the preferences against the real back end and keyring: three sites
// exported and imported back with their passwords, the language switched to German and back,
// and a language pack installed.
#include <ctime>
#include <fstream>

#include "core/file_write.h"
#include "e2e/views_session.h"

namespace sk::e2e {
namespace {

// Two sites share the group Kunden and the third has none, so ticking the group differs from
// ticking all. The ids are also the names under which the tests store the passwords in the
// keyring.
nlohmann::json three_sites() {
  auto site = [](const char* id, const char* name, const char* group) {
    return nlohmann::json{{"id", id},        {"name", name},         {"group", group},
                          {"port", 21},      {"host", "ftp.x.test"}, {"user", name},
                          {"localPath", ""}, {"hasPassword", true}};
  };
  return nlohmann::json::array({site("0b3c6f2e-8d71-4a0e-9f57-6a1d2c3b4e01", "Alpha", "Kunden"),
                                site("0b3c6f2e-8d71-4a0e-9f57-6a1d2c3b4e02", "Beta", "Kunden"),
                                site("0b3c6f2e-8d71-4a0e-9f57-6a1d2c3b4e03", "Gamma", "")});
}

// Today's date in UTC, as the export dialog puts it into its suggested file name. The ten
// characters and the final zero fit into the buffer.
std::string utc_date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// Adds what these tests read back: the export dialog's counter, the tab names, and a password
// found through the stored site list.
class ExportAndPrefs : public ViewsSession {
 protected:
  std::string counter() {
    return when("document.querySelector('.export-count')?.textContent").get<std::string>();
  }
  // Finds the id by name in sites.json and asks the keyring for it, so the check does not assume
  // that an import keeps the ids. For an unknown name the answer is a text that fails the
  // comparison and names the site.
  std::string password_of(const std::string& name) {
    std::ifstream in(data_dir() / "sites.json");
    for (const auto& s : nlohmann::json::parse(in)) {
      if (s["name"] == name) return keyring().read(s["id"].get<std::string>()).secret;
    }
    return "no site " + name;
  }
  nlohmann::json tab_labels() {
    // Buttons of the class app-prefs stand in the same bar but are no views, so they are left out.
    return js(
        "return [...document.querySelectorAll('.tabs > button:not(.app-prefs)')]"
        ".map((b) => b.textContent.trim());");
  }
};

// Goes round once: export three sites, delete them and their passwords, import the file. The
// passwords start as "pw-" plus the name, so a mix-up between sites would show.
TEST_F(ExportAndPrefs, ThreeSitesExportedAndImportedBackWithTheirPasswords) {
  const std::string file = (home() / "out" / "kunden.twsites").string();
  std::filesystem::create_directories(home() / "out");
  for (const auto& s : three_sites()) {
    ASSERT_TRUE(keyring().write(s["id"], "pw-" + s["name"].get<std::string>()));
  }
  write_sites(three_sites());
  // The path is the scripted answer to the save dialog that the export opens.
  start_page({file});
  set_up_master();

  click(".sidebar-actions button[title^='Export sites']");
  EXPECT_EQ(counter(), "3 of 3 selected");
  click(".export-modal button", "None");
  EXPECT_EQ(counter(), "0 of 3 selected");
  // Ticks the group's box, which brings in Alpha and Beta; Gamma belongs to no group, hence 2 of
  // 3.
  click(".export-group input");
  EXPECT_EQ(counter(), "2 of 3 selected");
  click(".export-modal button", "All");
  EXPECT_EQ(counter(), "3 of 3 selected");
  // Seven characters, one below the minimum, so the error text must appear.
  type(".export-modal input[name=password]", "kurz123");
  EXPECT_EQ(when("document.querySelector('.export-modal .error-text')?.textContent"),
            "At least 8 characters");
  type(".export-modal input[name=password]", "Export-Passwort-9");
  type(".export-modal input[name=repeat]", "Export-Passwort-9");
  click(".export-modal button[type=submit]");
  EXPECT_EQ(last_log("3 site(s) exported: " + file), "3 site(s) exported: " + file);
  EXPECT_EQ(when("document.querySelector('.export-modal') === null"), true);
  EXPECT_TRUE(std::filesystem::exists(file));
  // The log is compared as text here, so the keys must keep this order; plain nlohmann::json would
  // sort them. The single line also shows that no other question was asked.
  nlohmann::ordered_json asked = {
      {"kind", "save"}, {"title", "Save export"}, {"text", "sites-" + utc_date() + ".twsites"}};
  EXPECT_EQ(dialog_log(), asked.dump() + "\n");

  // A fresh list: the sites and their passwords are gone, then come back from the file.
  ASSERT_TRUE(close_app().has_value());
  // The application has ended, so it cannot keep the old list in memory. With the keyring entries
  // removed too, only the export file can bring the sites back.
  std::filesystem::remove(data_dir() / "sites.json");
  for (const auto& s : three_sites()) ASSERT_TRUE(keyring().remove(s["id"]));
  start_page({file});
  click(".sidebar-actions button[title^='Import export']");
  type(".prompt-backdrop input", "Export-Passwort-9");
  click(".prompt-backdrop button[type=submit]");
  EXPECT_EQ(last_log("Import: 3 new, 0 updated"), "Import: 3 new, 0 updated");
  // The && hands over the names only when three rows exist; before that the expression is false.
  EXPECT_EQ(when("document.querySelectorAll('.site-list .site-name').length === 3 && "
                 "[...document.querySelectorAll('.site-list .site-name')]"
                 ".map((e) => e.textContent)"),
            nlohmann::json({"Alpha", "Beta", "Gamma"}));
  for (const char* name : {"Alpha", "Beta", "Gamma"}) {
    EXPECT_EQ(password_of(name), std::string("pw-") + name);
  }
}

TEST_F(ExportAndPrefs, LanguageSwitchesToGermanAndBackAndAnInstalledPackIsOffered) {
  const auto pack = home() / "fr.json";
  // The keys of a pack are the page's German texts. This one translates a single text, the name of
  // the first tab, which is checked at the end.
  ASSERT_TRUE(write_file_atomic(
      pack, R"({"code":"fr","name":"Français","strings":{"Dateien":"Fichiers"}})"));
  start_page({pack.string()});
  set_up_master();
  // The excluded class keeps the click off the lock button, which the shorter selector would match
  // as well.
  click(".tabs > button.app-prefs:not(.master-lock)");
  when("document.querySelector('.prefs-modal select[name=lang]')");

  choose(".prefs-modal select[name=lang]", "de");
  EXPECT_EQ(when("document.querySelector('.tabs > button:not(.app-prefs)')?.textContent.trim()"
                 " === 'Dateien' && true"),
            true);
  EXPECT_EQ(tab_labels(), nlohmann::json({"Dateien", "Editor", "Git", "Logins"}));
  // The choice is kept in the page's local storage; langChosen marks that the user made it.
  auto stored = js("return JSON.parse(localStorage.getItem('layout:prefs'));");
  EXPECT_EQ(stored["lang"], "de");
  EXPECT_EQ(stored["langChosen"], true);
  choose(".prefs-modal select[name=lang]", "en");
  EXPECT_EQ(when("document.querySelector('.tabs > button:not(.app-prefs)')?.textContent.trim()"
                 " === 'Files' && true"),
            true);

  click(".prefs-modal .install-pack");
  EXPECT_EQ(last_log("Language pack installed: Français"), "Language pack installed: Français");
  // The list shows the name from inside the pack, not its file name, with a note that it is a
  // pack.
  EXPECT_EQ(when("[...document.querySelectorAll('.prefs-modal select[name=lang] option')]"
                 ".find((o) => o.value === 'fr')?.textContent"),
            "Français (Language pack)");
  // The pack was read from home(); installing has put a copy into the application's own data
  // folder.
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "lang" / "fr.json"));
  choose(".prefs-modal select[name=lang]", "fr");
  EXPECT_EQ(when("document.querySelector('.tabs > button:not(.app-prefs)')?.textContent.trim()"
                 " === 'Fichiers' && true"),
            true);

  press_keys("Escape");
  EXPECT_EQ(when("document.querySelector('.prefs-modal') === null"), true);
}

// Both dialogs stand on the page's one backdrop: Escape and a press on the backdrop beside the
// dialog close it, a press inside the dialog leaves it open.
TEST_F(ExportAndPrefs, EscapeOrAPressBesideClosesTheDialogAndAPressInsideDoesNot) {
  write_sites(three_sites());
  start_page();
  set_up_master();
  // 20 pixels from the window's left edge: the backdrop there, not the dialog in the middle.
  const int beside = 20 - js("return Math.floor(innerWidth / 2);").get<int>();
  struct Dialog {
    const char* opener;
    const char* selector;
  };
  for (const Dialog& dialog :
       {Dialog{".tabs > button.app-prefs:not(.master-lock)", ".prefs-modal"},
        Dialog{".sidebar-actions button[title^='Export sites']", ".export-modal"}}) {
    SCOPED_TRACE(dialog.selector);
    // dump() adds the quotes and escapes, which turns the selector into a JavaScript string
    // literal.
    const std::string gone =
        "document.querySelector(" + nlohmann::json(dialog.selector).dump() + ") === null";
    click(dialog.opener);
    // The press inside comes first, while the dialog is open; the check after it must still find
    // the dialog.
    click(std::string(dialog.selector) + " .modal-head b");
    EXPECT_EQ(js("return " + gone + ";"), false);
    // The offset counts from the middle of the backdrop. In a window 1280 wide it is 20 - 640 =
    // -620, which lands at x = 20.
    auto pressed = user().click(".modal-backdrop", "", Button::kLeft, 1, {beside, 0});
    ASSERT_TRUE(pressed) << pressed.error();
    EXPECT_EQ(when(gone), true);

    // The press on the backdrop closed the dialog, so it is opened again for Escape.
    click(dialog.opener);
    press_keys("Escape");
    EXPECT_EQ(when(gone), true);
  }
}

TEST_F(ExportAndPrefs, TemplateListsThePageTextsInTheLanguageFolder) {
  start_page();
  set_up_master();
  click(".tabs > button.app-prefs:not(.master-lock)");
  click(".prefs-modal .write-template");
  const std::string path = (data_dir() / "lang" / "template.json.txt").string();
  EXPECT_EQ(last_log("Template created: " + path), "Template created: " + path);
  auto text = read_file(path);
  ASSERT_TRUE(text) << text.error();
  auto doc = nlohmann::json::parse(*text);
  EXPECT_EQ(doc["code"], "xx");
  // The template is keyed by the German page text, like the pack in the language test; one known
  // text stands for the list.
  EXPECT_EQ(doc["strings"]["Master-Passwort erforderlich"], "");
}

TEST_F(ExportAndPrefs, CustomColoursStartFromTheDarkPaletteAndTakeTheLightOneOnRequest) {
  // The colour is the scripted answer to the picker opened further down.
  start_page(nlohmann::json::array({"#123456"}));
  set_up_master();
  click(".tabs > button.app-prefs:not(.master-lock)");
  click(".prefs-theme input[value=custom]");
  EXPECT_EQ(when("document.querySelector('.color-grid input[name=bg]')?.value"), "#1e1f22");
  click(".prefs-theme button", "Light");
  // Checks two places at once: the && gives the style property only when the field already holds
  // the light value.
  EXPECT_EQ(when("document.querySelector('.color-grid input[name=bg]').value === '#ffffff' && "
                 "document.documentElement.style.getPropertyValue('--bg')"),
            "#ffffff");
  // The colour field's picker is the toolkit's own window; the dialog script answers it.
  click(".color-grid input[name=accent]");
  // The stored preference and the live style must both have taken the picked colour.
  EXPECT_EQ(when("JSON.parse(localStorage.getItem('layout:prefs')).custom.accent === '#123456' && "
                 "document.documentElement.style.getPropertyValue('--accent')"),
            "#123456");
  EXPECT_NE(dialog_log().find(R"("kind":"colour")"), std::string::npos) << dialog_log();
}

TEST_F(ExportAndPrefs, UpdateNoteNamesTheServiceHostAndTheChoiceIsStored) {
  std::string host = STAGEKEEPER_SERVICE_URL;
  // Cuts the host out of the service address: what follows "://", up to the next slash. Without
  // such a slash find() gives npos and substr() keeps the rest whole.
  host = host.substr(host.find("://") + 3);
  host = host.substr(0, host.find('/'));
  start_page();
  set_up_master();
  click(".tabs > button.app-prefs:not(.master-lock)");
  EXPECT_EQ(when("document.querySelector('.prefs-updates p.muted')?.textContent.trim()"),
            "Only downloads the version number from " + host + ", no data is sent.");
  click(".prefs-updates input[name=updateCheck]");
  // The strict comparison needs a stored false; a missing entry would not pass.
  EXPECT_EQ(when("JSON.parse(localStorage.getItem('layout:prefs')).updateCheck === false"), true);
}

}  // namespace
}  // namespace sk::e2e
