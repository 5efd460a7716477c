// The page as it starts against the real back end: its language, the sites in their groups,
// moving a site into a group, and a back-end error as the log shows it.
#include <filesystem>
#include <fstream>

#include "e2e/app_session.h"
#include "e2e/user_input.h"
#include "e2e/views_session.h"

namespace sk::e2e {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kWait(15000);

class PageStart : public AppSession {
 protected:
  // Sites for the next start, written where the back end reads them.
  void write_sites(const nlohmann::json& sites) {
    std::filesystem::create_directories(data_dir());
    std::ofstream(data_dir() / "sites.json") << sites.dump(2);
  }
  // Starts the application and waits for its page. A fresh profile has no master password,
  // so the page asks for one first; these tests are about the list behind that dialog, so
  // they hide it and take back the inertness it gives the page behind.
  void start_page() {
    start_app();
    wait_for_page();
    auto hidden = driver().execute(
        "document.head.insertAdjacentHTML('beforeend', "
        "'<style>.master-backdrop { display: none !important; }</style>');"
        "const free = () => document.querySelectorAll('[inert]').forEach((e) => {"
        " e.inert = false; });"
        "new MutationObserver(free).observe(document.body,"
        " {subtree: true, attributes: true, attributeFilter: ['inert']}); free();");
    ASSERT_TRUE(hidden) << hidden.error();
  }
  // Waits until `script` (an expression) is truthy, then answers its value.
  nlohmann::json when(const std::string& expression) {
    EXPECT_TRUE(driver().wait_until("return !!(" + expression + ");", kWait))
        << "never true: " << expression;
    auto value = driver().execute("return " + expression + ";");
    return value ? *value : nlohmann::json();
  }
  // The user's pointer and keyboard (WebDriver input actions).
  UserInput user() { return UserInput(driver(), kWait, display()); }
  // The texts of the matching elements, once there is at least one.
  nlohmann::json texts(const std::string& selector) {
    const std::string list =
        "Array.from(document.querySelectorAll('" + selector + "'), (e) => e.textContent.trim())";
    when(list + ".length > 0");
    auto value = driver().execute("return " + list + ";");
    return value ? *value : nlohmann::json();
  }
};

nlohmann::json site(const std::string& id, const std::string& name, const std::string& group,
                    const std::string& local = "") {
  return {{"id", id},   {"name", name},      {"group", group}, {"host", "ftp." + id + ".test"},
          {"port", 21}, {"localPath", local}};
}

TEST_F(PageStart, FreshProfileShowsTheEnglishPageWithTheHintForNoSites) {
  start_page();
  EXPECT_EQ(when("document.querySelector('.view .hint')?.textContent.trim()"),
            "No sites yet. Start with «Import Dreamweaver» or «Import folders …».");
  EXPECT_EQ(texts(".tabs > button:not(.app-prefs)"),
            nlohmann::json({"Files", "Editor", "Git", "Logins"}));
  EXPECT_EQ(when("document.documentElement.lang"), "en");
  EXPECT_EQ(when("document.querySelector('.sidebar input').placeholder"), "Search sites …");
}

TEST_F(PageStart, StoredChoiceOfGermanHoldsAfterARestart) {
  start_page();
  run_async(R"(localStorage.setItem('layout:prefs', JSON.stringify({lang: 'de', langChosen: true}));
               done(true);)");
  ASSERT_TRUE(close_app().has_value());
  start_page();
  EXPECT_EQ(when("document.querySelector('.view .hint')?.textContent.trim()"),
            "Noch keine Sites. Mit «Import Dreamweaver» oder «Import Ordner …» starten.");
  EXPECT_EQ(texts(".tabs > button:not(.app-prefs)"),
            nlohmann::json({"Dateien", "Editor", "Git", "Logins"}));
  EXPECT_EQ(when("document.documentElement.lang"), "de");
}

TEST_F(PageStart, SitesAreShownInTheirGroupsAndTheFirstBecomesCurrent) {
  write_sites({site("a", "Alpha", "Kunden"), site("b", "Beta", ""), site("g", "Gamma", "Kunden")});
  start_page();
  EXPECT_EQ(texts(".group-head .group-name"), nlohmann::json({"Kunden", "Ungrouped"}));
  EXPECT_EQ(texts(".site-list .site-name"), nlohmann::json({"Alpha", "Gamma", "Beta"}));
  EXPECT_EQ(texts(".site-list li.grouped .site-name"), nlohmann::json({"Alpha", "Gamma"}));
  EXPECT_EQ(texts(".site.active .site-name"), nlohmann::json({"Alpha"}));
  // The back end's sorted list is the current site order; the first site is current.
  EXPECT_EQ(texts(".site-list .site-host"),
            nlohmann::json({"ftp.a.test●", "ftp.g.test●", "ftp.b.test●"}));
}

TEST_F(PageStart, DraggingASiteOntoAGroupMovesItThere) {
  write_sites({site("a", "Alpha", "Kunden"), site("b", "Beta", "")});
  start_app();
  wait_for_page();
  // The setup dialog of a fresh profile covers the page until it is done.
  ASSERT_TRUE(set_up_master_in_page(driver(), display()));
  texts(".site-list .site-name");
  // A pointer drag: press on Beta, move in steps onto the group head, release.
  auto moved = user().drag(".site-list li:not(.grouped):not(.group-head) .site",
                           ".group-head[data-drop=\"Kunden\"]");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(when("document.querySelectorAll('.site-list li.grouped').length === 2 && "
                 "[...document.querySelectorAll('.site-list li.grouped .site-name')]"
                 ".map((e) => e.textContent)"),
            nlohmann::json({"Alpha", "Beta"}));
  std::ifstream in(data_dir() / "sites.json");
  auto stored = nlohmann::json::parse(in);
  for (const auto& s : stored) EXPECT_EQ(s["group"], "Kunden") << s["name"];
}

TEST_F(PageStart, BackEndErrorReachesTheLogTranslated) {
  const std::string missing = (home() / "nowhere").string();
  write_sites(nlohmann::json::array({site("a", "Alpha", "", missing)}));
  start_page();
  texts(".site-list .site-name");
  auto menu = user().click(".site", "Alpha", Button::kRight);
  ASSERT_TRUE(menu) << menu.error();
  auto item = user().click(".ctx-item", "Open in the file manager");
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(when("document.querySelector('.statusbar .last-log.error')?.textContent"),
            "File manager: Folder not found: " + missing);
  EXPECT_EQ(when("document.querySelector('.ctx') === null"), true) << "the menu closed";
}

TEST_F(PageStart, ContextMenuStaysInsideTheWindowAndOnlyEscapeClosesIt) {
  // Enough sites that the list scrolls: the last one, scrolled into view, lies at the bottom of
  // the sidebar, which reaches the window's right and (nearly) its bottom edge.
  nlohmann::json sites = nlohmann::json::array();
  for (int i = 10; i < 40; ++i) {
    sites.push_back(site("s" + std::to_string(i), "Site " + std::to_string(i), ""));
  }
  write_sites(sites);
  start_page();
  texts(".site-list .site-name");
  const std::string last = ".site-list li:last-child .site";
  auto target = user().target(last);
  ASSERT_TRUE(target) << target.error();
  auto corner = driver().execute(
      "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
      " return [Math.floor(r.width / 2) - 30, Math.floor(r.height / 2) - 8];",
      nlohmann::json::array({last}));
  ASSERT_TRUE(corner) << corner.error();
  // Opened near the site's bottom-right corner (left of the list's scroll bar, inside the
  // site's rounded border); then a letter key, then Escape.
  auto menu = user().click(last, "", Button::kRight, 1, {(*corner)[0], (*corner)[1]});
  ASSERT_TRUE(menu) << menu.error();
  EXPECT_EQ(when("document.querySelector('.ctx') && (() => {"
                 " const r = document.querySelector('.ctx').getBoundingClientRect();"
                 " return [Math.round(innerWidth - r.right), Math.round(innerHeight - r.bottom)];"
                 " })()"),
            nlohmann::json({4, 4}));
  ASSERT_TRUE(user().press_keys("a"));
  // Two frames later the menu is still there.
  EXPECT_EQ(run_async("requestAnimationFrame(() => requestAnimationFrame(() =>"
                      " done(!!document.querySelector('.ctx'))));"),
            true)
      << "a letter closed the menu";
  ASSERT_TRUE(user().press_keys("Escape"));
  EXPECT_EQ(when("document.querySelector('.ctx') === null"), true);
  EXPECT_EQ(when("document.querySelectorAll('.settings-card .stab').length === 0"), true);
}

}  // namespace
}  // namespace sk::e2e
