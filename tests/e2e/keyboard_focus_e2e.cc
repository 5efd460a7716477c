// The page under the keyboard alone, every step a key press (or a click where a user would
// point): the context menu of a selection opened with the Menu key and Shift+F10, ranges and
// single rows selected with Shift, Ctrl and Space, Tab past the path box, the sidebar's group
// heads and site menu, Tab kept inside every kind of dialog and the focus given back after
// it, and an accessibility audit (axe-core) of each view and dialog in both themes.
// The back end is real: pyftpdlib on 127.0.0.1 (tests/fixtures), the private keyring.
#include <X11/keysym.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/file_write.h"
#include "e2e/views_session.h"
#include "e2e/x_clipboard.h"
#include "fixtures/ftp_server.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
constexpr const char* kSiteId = "0f4c2a7e-5b1d-4e8a-9c3f-7d2b6a1e8f40";
constexpr const char* kUser = "stage";
constexpr const char* kPassword = "e2e-ftp-pass";

std::string row_at(const std::string& side, const std::string& rel) {
  return ".pane[data-side=\"" + side + "\"] tr[data-rel=\"" + rel + "\"]";
}

std::string find(const std::string& selector) {
  return "document.querySelector(" + js_text(selector) + ")";
}

// A script expression: true while the focus is inside the first element of `selector`.
std::string focus_in(const std::string& selector) {
  return "!!" + find(selector) + "?.contains(document.activeElement)";
}

class KeyboardFocus : public ViewsSession {
 protected:
  void SetUp() override {
    ViewsSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    local_ = home() / "site";
    for (const char* name : {"a.txt", "b.txt", "c.txt", "index.html", "css/site.css"}) {
      fs::create_directories((local_ / name).parent_path());
      ASSERT_TRUE(write_file_atomic(local_ / name, std::string("inhalt ") + name + "\n"));
    }
    ASSERT_TRUE(server_.running()) << server_.error();
    ASSERT_TRUE(write_file_atomic(server_.home() / "index.html", "<h1>Server</h1>\n"));
    ASSERT_TRUE(keyring().write(kSiteId, kPassword));
    site_written_ = true;
  }
  void TearDown() override {
    if (site_written_) (void)keyring().remove(kSiteId);
    ViewsSession::TearDown();
  }

  nlohmann::json site() const {
    return {{"id", kSiteId},       {"name", "Shop"},      {"group", "Kunden"},
            {"localPath", local_}, {"host", "127.0.0.1"}, {"port", server_.port()},
            {"user", kUser},       {"remotePath", "/"},   {"passive", true},
            {"hasPassword", true}, {"webUrl", ""}};
  }

  // Starts on the site's files with the master password set up (and so unlocked).
  void open_site() {
    write_sites(nlohmann::json::array({site()}));
    start_page();
    set_up_master();
    when(find(row_at("local", "index.html")));
    when(find(row_at("remote", "index.html")));
  }

  // The rels of the selected rows of a pane, as assistive tools read them.
  nlohmann::json selected(const std::string& side) {
    return js("return [...document.querySelectorAll('.pane[data-side=\"" + side +
              "\"] tr[aria-selected=true]')].map((r) => r.dataset.rel);");
  }

  // The rel of the row that the pane's focus mark is on.
  std::string cursor(const std::string& side) {
    auto rel = js("const b = document.querySelector('.pane[data-side=\"" + side +
                  "\"] .pane-body'); const id = b.getAttribute('aria-activedescendant');"
                  "return id ? document.getElementById(id)?.dataset.rel ?? '' : '';");
    return rel.is_string() ? rel.get<std::string>() : "";
  }

  std::string focused_item() {
    auto label =
        js("return document.activeElement?.closest('.ctx-item')?.firstElementChild?.textContent ?? "
           "'';");
    return label.is_string() ? label.get<std::string>() : "";
  }

  // Tab and Shift+Tab go round the controls of the open dialog `dialog` and never reach the
  // page behind, which takes no input meanwhile.
  void expect_tab_stays_in(const std::string& dialog) {
    SCOPED_TRACE(dialog);
    when(focus_in(dialog));
    EXPECT_EQ(js("return document.querySelector('.app').inert;"), true);
    js("window.__skFirst = document.activeElement; return true;");
    press_keys("Shift+Tab");
    EXPECT_EQ(js("return " + focus_in(dialog) + ";"), true) << "Shift+Tab left the dialog";
    press_keys("Tab");
    EXPECT_EQ(js("return document.activeElement === window.__skFirst;"), true);
    bool round = false;
    for (int i = 0; i < 60 && !round; ++i) {
      press_keys("Tab");
      ASSERT_EQ(js("return " + focus_in(dialog) + ";"), true) << "Tab " << i << " left";
      // A check box or radio button that has the focus shows it.
      EXPECT_EQ(js("const a = document.activeElement; return !a.matches('input[type=checkbox],"
                   " input[type=radio]') || getComputedStyle(a).outlineStyle !== 'none';"),
                true)
          << "no focus mark on Tab " << i;
      round = js("return document.activeElement === window.__skFirst;") == true;
    }
    EXPECT_TRUE(round) << "Tab never came back to the first control";
  }

  // Keeps the element that has the focus, to compare with later.
  void remember_focus() { js("window.__skOpener = document.activeElement; return true;"); }
  bool focus_is_back() {
    return driver().wait_until("return document.activeElement === window.__skOpener;", kViewWait);
  }

  fs::path local_;
  test::FtpServerProcess server_{{.user = kUser, .password = kPassword}};
  bool site_written_ = false;
};

TEST_F(KeyboardFocus, TheMenuKeyOpensTheMenuOfARangeSelectedWithShiftDown) {
  open_site();
  click(row_at("local", "a.txt"));
  press_keys("Shift+ArrowDown");
  press_keys("Shift+ArrowDown");
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt", "c.txt"}));

  ASSERT_TRUE(press_keysym(display(), XK_Menu));
  when(find(".ctx"));
  // The menu is the selection's, at its row, and it has the keyboard.
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(js("return [...document.querySelectorAll('.ctx-item:not(:disabled)')]"
               ".some((b) => b.textContent.includes('Delete'));"),
            true);
  EXPECT_EQ(js("const m = document.querySelector('.ctx').getBoundingClientRect();"
               "const r = " +
               find(row_at("local", "c.txt")) +
               ".getBoundingClientRect();"
               "return Math.abs(m.top - r.bottom) < 4 && m.left >= r.left;"),
            true);
  const std::string first = focused_item();
  EXPECT_FALSE(first.empty());
  press_keys("ArrowDown");
  EXPECT_NE(focused_item(), first);
  press_keys("End");
  EXPECT_EQ(focused_item(), "Refresh");
  press_keys("Home");
  EXPECT_EQ(focused_item(), first);
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt", "c.txt"}));

  // Escape gives the focus back to the pane, on the row it was on.
  press_keys("Escape");
  when("!" + find(".ctx"));
  EXPECT_EQ(js("return " + focus_in(".pane[data-side=local] .pane-body") + ";"), true);
  EXPECT_EQ(cursor("local"), "c.txt");

  // Shift+F10 opens it too; Enter runs the focused item on the whole selection.
  press_keys("Shift+F10");
  when(find(".ctx"));
  for (int i = 0; i < 12 && focused_item().find("Copy") == std::string::npos; ++i) {
    press_keys("ArrowDown");
  }
  press_keys("Enter");
  EXPECT_EQ(last_log("3 item(s) copied (local)"), "3 item(s) copied (local)");
  EXPECT_FALSE(js("return !!document.querySelector('.ctx');") == true);
}

TEST_F(KeyboardFocus, KeysMoveTheFocusAndSelectAsInAFileManager) {
  open_site();
  click(row_at("local", "a.txt"));
  press_keys("Shift+ArrowDown");
  // Ctrl moves the focus alone; Ctrl+Space adds the focused row, and takes it out again.
  press_keys("Control+ArrowDown");
  press_keys("Control+ArrowDown");
  EXPECT_EQ(cursor("local"), "index.html");
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt"}));
  press_keys("Control+Space");
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt", "index.html"}));
  press_keys("Control+ArrowUp");
  press_keys("Control+Space");
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt", "c.txt", "index.html"}));
  press_keys("Control+Space");
  EXPECT_EQ(selected("local"), nlohmann::json({"a.txt", "b.txt", "index.html"}));

  // The row the keyboard is on carries the focus mark.
  EXPECT_EQ(js("return getComputedStyle(" + find(row_at("local", "c.txt")) +
               ").outlineStyle !== 'none';"),
            true);
  EXPECT_EQ(js("return getComputedStyle(" + find(row_at("local", "b.txt")) + ").outlineStyle;"),
            "none");
  press_keys("Home");
  EXPECT_EQ(selected("local"), nlohmann::json({"css"}));
  press_keys("Shift+End");
  EXPECT_EQ(selected("local"), nlohmann::json({"css", "a.txt", "b.txt", "c.txt", "index.html"}));
  press_keys("End");
  EXPECT_EQ(selected("local"), nlohmann::json({"index.html"}));
  press_keys("Shift+Home");
  EXPECT_EQ(selected("local").size(), 5u);
  press_keys("PageDown");
  EXPECT_EQ(selected("local"), nlohmann::json({"index.html"}));
  press_keys("PageUp");
  EXPECT_EQ(selected("local"), nlohmann::json({"css"}));
}

TEST_F(KeyboardFocus, TabPastThePathBoxKeepsTheSelectionAndTypingStillCompletes) {
  open_site();
  click(row_at("local", "index.html"));
  // Tab from the button before it enters the path box, the next Tab leaves it for the rows.
  const std::string path = ".pane[data-side=local] .path-input";
  click(".pane[data-side=local] .pane-head button[title^='Collapse all']");
  press_keys("Tab");
  when("document.activeElement === " + find(path));
  press_keys("Tab");
  when(focus_in(".pane[data-side=local] .pane-body"));
  EXPECT_EQ(selected("local"), nlohmann::json({"index.html"}));
  EXPECT_EQ(js("return " + find(path) + ".value;"), "/");

  // Typed into, the box completes on Tab as before.
  click(path);
  press_keys("Control+a");
  type_text("/cs");
  when(find(".pane[data-side=local] .path-suggest li"));
  press_keys("Tab");
  EXPECT_EQ(when(find(path) + ".value === '/css/' && " + find(path) + ".value"), "/css/");
  EXPECT_EQ(js("return document.activeElement === " + find(path) + ";"), true);
}

TEST_F(KeyboardFocus, SidebarGroupHeadsFoldByKeyAndTheMenuKeyOpensTheSiteMenu) {
  open_site();
  const std::string folded = "return !document.querySelector('.site-list .site');";
  const std::string unfolded = "return !!document.querySelector('.site-list .site');";
  click(".group-toggle", "Kunden");
  when("document.activeElement?.classList.contains('group-toggle')");
  EXPECT_TRUE(driver().wait_until(folded, kViewWait));
  for (const auto& [key, shown] : {std::pair{"ArrowRight", unfolded},
                                   std::pair{"ArrowLeft", folded}, std::pair{"Enter", unfolded},
                                   std::pair{"Enter", folded}, std::pair{"ArrowRight", unfolded}}) {
    press_keys(key);
    EXPECT_TRUE(driver().wait_until(shown, kViewWait)) << key;
  }

  press_keys("Tab");
  when("document.activeElement?.classList.contains('site')");
  remember_focus();
  ASSERT_TRUE(press_keysym(display(), XK_Menu));
  when(find(".ctx"));
  EXPECT_EQ(focused_item(), "Settings");
  press_keys("Escape");
  when("!" + find(".ctx"));
  EXPECT_TRUE(focus_is_back());

  // The group prompt moves the site into another group: the focus follows the site there.
  ASSERT_TRUE(press_keysym(display(), XK_Menu));
  when(find(".ctx"));
  press_keys("ArrowDown");
  EXPECT_EQ(focused_item(), "Group …");
  press_keys("Enter");
  when("document.activeElement === " + find(".prompt-backdrop input"));
  press_keys("Control+a");
  type_text("Partner");
  press_keys("Enter");
  EXPECT_TRUE(
      driver().wait_until("return document.activeElement?.matches('.site') && "
                          "document.querySelector('.group-name')?.textContent === 'Partner';",
                          kViewWait));
}

TEST_F(KeyboardFocus, DialogsKeepTabInsideAndGiveTheFocusBack) {
  open_site();
  // Watches where the focus was last outside a dialog: where a closing dialog gives it back.
  js("window.addEventListener('focusin', (e) => { if (!e.target.closest('[aria-modal]'))"
     " window.__skLast = e.target; }, true); window.__skLast = document.activeElement;"
     " return true;");
  struct Case {
    const char* name;
    std::function<void()> open;
    const char* dialog;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"preferences", [&] { click(".tabs > button.app-prefs"); }, ".prefs-modal",
       [&] { press_keys("Escape"); }},
      {"export", [&] { click(".sidebar-actions button[title^='Export sites']"); }, ".export-modal",
       [&] { press_keys("Escape"); }},
      {"rename prompt",
       [&] {
         click(row_at("local", "b.txt"));
         press_keys("F2");
       },
       ".prompt-backdrop", [&] { click(".prompt-backdrop button", "Cancel"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    when(find(c.dialog));
    // The opener is what had the focus before the dialog took it.
    js("window.__skOpener = window.__skLast; return true;");
    expect_tab_stays_in(c.dialog);
    c.close();
    when("!" + find(c.dialog));
    EXPECT_EQ(js("return document.querySelector('.app').inert;"), false);
    EXPECT_TRUE(focus_is_back());
    EXPECT_EQ(js("return document.activeElement !== document.body;"), true);
  }
  // The rename prompt gives the focus back to the pane it was opened from.
  EXPECT_EQ(js("return " + focus_in(".pane[data-side=local] .pane-body") + ";"), true);
  EXPECT_EQ(selected("local"), nlohmann::json({"b.txt"}));
}

TEST_F(KeyboardFocus, TheMasterDialogsHoldTheFocusAndTheViewTakesItAfterwards) {
  write_sites(nlohmann::json::array({site()}));
  start_page();
  when(find(".master-modal"));
  expect_tab_stays_in(".modal-backdrop.master-backdrop");
  set_up_master();
  when(find(row_at("local", "index.html")));
  EXPECT_TRUE(driver().wait_until("return document.activeElement?.closest('.main .view') !== null;",
                                  kViewWait));

  // The unlock dialog, from the logins' copy button: the focus goes back to that button.
  click(".tabs > button", "Logins");
  click(".tabs > button.app-prefs.unlocked");
  when(find(".tabs > button.app-prefs:not(.unlocked)"));
  click(".ftp-row .pw ~ button", "copy");
  when(find(".master-modal input[name=password]"));
  expect_tab_stays_in(".modal-backdrop.master-backdrop");
  type(".master-modal input[name=password]", kMasterPassword);
  press_keys("Enter");
  when("!" + find(".master-modal"));
  EXPECT_TRUE(driver().wait_until(
      "return document.activeElement?.matches('.ftp-row .pw ~ button');", kViewWait));
}

TEST_F(KeyboardFocus, TheLoginFormTakesTheFocusAndSavingGivesItBackToItsButton) {
  open_site();
  click(".tabs > button", "Logins");
  click(".logins-view .toolbar button.primary");
  when("document.activeElement === " + find(".login-form input[name=label]"));
  type_text("Backend");
  click(".login-form button[type=submit]");
  when(find(".logins-view tr td") +
       " && [...document.querySelectorAll('.logins-view td')]"
       ".some((td) => td.textContent === 'Backend')");
  EXPECT_TRUE(driver().wait_until(
      "return document.activeElement?.matches('.logins-view .toolbar button.primary');",
      kViewWait));
}

TEST_F(KeyboardFocus, SyncViewTakesTheFocusAndKeepsItThroughCompareAndBack) {
  open_site();
  click(".files-view .toolbar button", "Synchronise");
  when(find(".sync-view"));
  EXPECT_TRUE(driver().wait_until("return document.activeElement?.matches('.sync-view .back');",
                                  kViewWait));
  press_keys("Tab");
  EXPECT_TRUE(driver().wait_until("return document.activeElement?.matches('.sync-view .compare');",
                                  kViewWait));
  press_keys("Enter");
  when(find(".sync-view tr[data-rel]"));
  EXPECT_TRUE(
      driver().wait_until("return !document.querySelector('.sync-view .compare').disabled && "
                          "document.activeElement?.matches('.sync-view .compare');",
                          kViewWait));
  press_keys("Shift+Tab");
  press_keys("Enter");
  when(find(".files-view"));
  EXPECT_TRUE(driver().wait_until(
      "return document.activeElement?.textContent.includes('Synchronise');", kViewWait));
}

// The critical and serious findings of axe-core over the page as it stands, colour contrast
// apart (the themes' colours are given), as "rule: element" lines.
class Audit : public KeyboardFocus, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<std::string> findings(const std::string& where) {
    if (!axe_loaded_) {
      std::ifstream in(fs::path(STAGEKEEPER_SOURCE_DIR) / "web/node_modules/axe-core/axe.min.js");
      std::stringstream source;
      source << in.rdbuf();
      EXPECT_FALSE(source.str().empty()) << "axe-core is not installed in web/node_modules";
      js(source.str() + "\nreturn typeof window.axe;");
      axe_loaded_ = true;
    }
    auto found = driver().execute_async(
        "const done = arguments[0];"
        "axe.run(document, {resultTypes: ['violations']}).then((r) => done(r.violations"
        "  .filter((v) => ['critical', 'serious'].includes(v.impact) && v.id !== 'color-contrast')"
        "  .flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' ')))),"
        "  (e) => done(['axe failed: ' + e]));");
    EXPECT_TRUE(found) << found.error();
    std::vector<std::string> out;
    if (found && found->is_array()) {
      for (const auto& line : *found) out.push_back(where + " - " + line.get<std::string>());
    }
    return out;
  }

  bool axe_loaded_ = false;
};

TEST_P(Audit, NoCriticalOrSeriousFindingInAnyViewOrDialog) {
  std::vector<std::string> all;
  const auto add = [&](const std::string& where) {
    for (auto& line : findings(where)) all.push_back(line);
  };
  write_sites(nlohmann::json::array({site()}));
  start_page();
  when(find(".master-modal input[name=password]"));
  add("master set-up");
  set_up_master();
  when(find(row_at("local", "index.html")));
  click(".tabs > button.app-prefs");
  click(std::string(".prefs-theme input[value=") + GetParam() + "]");
  add("preferences");
  press_keys("Escape");
  when("!" + find(".prefs-modal"));
  add("files");

  click(".sidebar-actions button[title^='Export sites']");
  when(find(".export-modal"));
  add("export");
  press_keys("Escape");
  when("!" + find(".export-modal"));

  click(row_at("local", "b.txt"));
  // The focused pane marks its keyboard row in this theme too.
  EXPECT_EQ(js("return getComputedStyle(" + find(row_at("local", "b.txt")) +
               ").outlineStyle !== 'none';"),
            true);
  press_keys("F2");
  when(find(".prompt-backdrop input"));
  add("prompt");
  click(".prompt-backdrop button", "Cancel");
  when("!" + find(".prompt-backdrop"));

  click(".files-view .toolbar button", "Synchronise");
  click(".sync-view .compare");
  when(find(".sync-view tr[data-rel]"));
  add("sync");
  click(".sync-view .back");
  when(find(row_at("local", "index.html")));

  double_click(row_at("local", "index.html"));
  when(find(".editor-view:not(.hidden) .view-lines"));
  add("editor");

  click(".tabs > button", "Logins");
  click(".logins-view .toolbar button.primary");
  when(find(".login-form"));
  add("logins");
  click(".tabs > button.app-prefs.unlocked");
  when(find(".tabs > button.app-prefs:not(.unlocked)"));
  click(".ftp-row .pw ~ button", "copy");
  when(find(".master-modal input[name=password]"));
  add("unlock");

  std::string report;
  for (const auto& line : all) report += line + "\n";
  EXPECT_TRUE(all.empty()) << report;
}

INSTANTIATE_TEST_SUITE_P(Themes, Audit, ::testing::Values("dark", "light"));

}  // namespace
}  // namespace sk::e2e
