// The page under a user's mouse and keyboard, every step an input action (or an X key or
// button event where the engine's actions fall short): context menus of both panes and of
// the site list, copying a stored password with and without the unlock dialog in between,
// Ctrl+Shift+U in the editor beside the input method, the layout after the last site is
// removed from the editor tab, the date column, selection colours, sticky heads and resize
// handles, the editor's cursor text, the site form's port check and the setup dialog's hint.
// The back end is real: pyftpdlib on 127.0.0.1 (tests/fixtures), the private keyring.
#include <X11/keysym.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/file_write.h"
#include "e2e/views_session.h"
#include "e2e/x_clipboard.h"
#include "fixtures/eventually.h"
#include "fixtures/ftp_server.h"
#include "fixtures/local_file.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::read_text;
constexpr milliseconds kWait(20000);
constexpr const char* kSiteId = "6e1d3b5f-8a2c-4d9b-8f4e-3c7a9b2d1f22";
constexpr const char* kUser = "stage";
constexpr const char* kPassword = "e2e-ftp-pass";

// Waits (bounded) for `done` to hold.
bool eventually(const std::function<bool()>& done) {
  return test::eventually(done, kWait, milliseconds(100));
}

std::string row_at(const std::string& side, const std::string& rel) {
  return ".pane[data-side=\"" + side + "\"] tr[data-rel=\"" + rel + "\"]";
}

std::string find(const std::string& selector) {
  return "document.querySelector(" + js_text(selector) + ")";
}

// Luma of an sRGB colour, 0 to 255.
double luma(int r, int g, int b) {
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

class RealInput : public ViewsSession {
 protected:
  void SetUp() override {
    ViewsSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    local_ = home() / "site";
    fs::create_directories(local_ / "css");
    ASSERT_TRUE(server_.running()) << server_.error();
    server_home_ = server_.home();
    port_ = server_.port();
    write("index.html", "<h1>Hallo</h1>\n");
    write("css/site.css", "body {}\n");
    ASSERT_TRUE(write_file_atomic(server_home_ / "remote.txt", "vom Server\n"));
    ASSERT_TRUE(write_file_atomic(server_home_ / "gone.txt", "weg\n"));
    ASSERT_TRUE(keyring().write(kSiteId, kPassword));
  }
  void TearDown() override {
    if (port_ != 0) (void)keyring().remove(kSiteId);
    ViewsSession::TearDown();
  }

  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((local_ / rel).parent_path());
    ASSERT_TRUE(write_file_atomic(local_ / rel, text));
  }

  nlohmann::json site() const {
    return {{"id", kSiteId},       {"name", "Shop"},  {"localPath", local_.string()},
            {"host", "127.0.0.1"}, {"port", port_},   {"user", kUser},
            {"remotePath", "/"},   {"passive", true}, {"hasPassword", true}};
  }

  // Starts on the site's files with the master password set up (and so unlocked).
  void open_site(const nlohmann::json& answers = nlohmann::json::array()) {
    write_sites(nlohmann::json::array({site()}));
    start_page(answers);
    set_up_master();
    when(find(row_at("local", "index.html")));
    when(find(row_at("remote", "remote.txt")));
  }

  // Answers the text prompt that an action opened, as the user types it.
  void answer_prompt(const std::string& text) {
    when("document.activeElement === " + find(".prompt-backdrop input"));
    type_text(text);
    press_keys("Enter");
    when("!document.querySelector('.prompt-backdrop')");
  }

  void open_in_editor(const std::string& rel, const std::string& shows) {
    double_click(row_at("local", rel));
    when(find(".editor-view:not(.hidden) .view-lines") + "?.textContent.includes(" +
         js_text(shows) + ")");
  }

  void switch_language(const std::string& code) {
    click(".tabs > button.app-prefs");
    choose(".prefs-modal select[name=lang]", code);
    press_keys("Escape");
    when("!document.querySelector('.prefs-modal')");
  }

  // The editor's cursor text once it reads `expected` (or what it reads after the wait).
  std::string cursor_text(const std::string& expected) {
    const std::string text = find(".editor-status .cursor") + "?.textContent";
    driver().wait_until("return " + text + " === " + js_text(expected) + ";", kViewWait);
    auto now = js("return " + text + " ?? '';");
    return now.is_string() ? now.get<std::string>() : "";
  }

  // How far the text drawn inside the field `selector` stands out from the field's own
  // background: the largest difference in luma of a pixel of its inner box, on the screen.
  double text_contrast(const std::string& selector) {
    auto box = js("const e = " + find(selector) +
                  "; const r = e.getBoundingClientRect(); const bg = getComputedStyle(e)"
                  ".backgroundColor.match(/[0-9.]+/g).map(Number);"
                  "return {x: r.left, y: r.top, w: r.width, h: r.height, bg};");
    auto window = driver().window_rect();
    EXPECT_TRUE(window) << window.error();
    // What was just typed is on the screen once two frames were drawn after it.
    run_async("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
    const fs::path png = home() / "logs" / "field.png";
    EXPECT_TRUE(x().screenshot(png));
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    if (!shot || !window || !box.is_object()) return -1;
    const double ground = luma(box["bg"][0], box["bg"][1], box["bg"][2]);
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    const int inset = 4;  // inside the border and its rounded corners
    double most = 0;
    const int x0 = window->x + static_cast<int>(box["x"].get<double>()) + inset;
    const int y0 = window->y + static_cast<int>(box["y"].get<double>()) + inset;
    const int x1 = x0 + static_cast<int>(box["w"].get<double>()) - 2 * inset;
    const int y1 = y0 + static_cast<int>(box["h"].get<double>()) - 2 * inset;
    for (int y = std::max(0, y0); y < std::min(y1, gdk_pixbuf_get_height(shot)); ++y) {
      for (int x = std::max(0, x0); x < std::min(x1, gdk_pixbuf_get_width(shot)); ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        most = std::max(most, std::abs(luma(p[0], p[1], p[2]) - ground));
      }
    }
    g_object_unref(shot);
    return most;
  }

  fs::path local_, server_home_;
  test::FtpServerProcess server_{{.user = kUser, .password = kPassword}};
  int port_ = 0;
};

TEST_F(RealInput, ServerMenuItemsActOnTheClickThatChoosesThem) {
  open_site({true});
  right_click(row_at("remote", "remote.txt"));
  click(".ctx-item", "New folder");
  answer_prompt("neu");
  EXPECT_TRUE(eventually([&] { return fs::is_directory(server_home_ / "neu"); }));
  when(find(row_at("remote", "neu")));

  right_click(row_at("remote", "gone.txt"));
  click(".ctx-item", "Delete");
  EXPECT_TRUE(eventually([&] { return !fs::exists(server_home_ / "gone.txt"); }));
  EXPECT_EQ(last_log("Deleted (server): gone.txt"), "Deleted (server): gone.txt");
}

TEST_F(RealInput, LocalMenuAndTheSiteMenuGroupItemActOnTheirClick) {
  open_site();
  right_click(row_at("local", "index.html"));
  click(".ctx-item", "New folder");
  answer_prompt("bilder");
  EXPECT_TRUE(eventually([&] { return fs::is_directory(local_ / "bilder"); }));

  right_click(".site", "Shop");
  click(".ctx-item", "Group");
  answer_prompt("Kunden");
  EXPECT_EQ(when("[...document.querySelectorAll('.group-name')].map((e) => e.textContent)"
                 ".find((name) => name === 'Kunden')"),
            "Kunden");
  EXPECT_EQ(when("document.querySelector('.site-list li.grouped .site-name')?.textContent"),
            "Shop");
}

TEST_F(RealInput, ACopiedPasswordReachesTheClipboardAlsoAfterTheUnlockDialog) {
  open_site();
  click(".tabs > button", "Logins");
  const std::string copy_password = ".ftp-row .pw ~ button";
  click(copy_password, "copy");
  EXPECT_EQ(last_log("Password copied"), "Password copied");
  auto first = read_clipboard(display(), kWait);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, kPassword);

  // The user name goes onto the clipboard first, then the locked password: the copy comes
  // only after the unlock dialog, long after the click.
  click(".ftp-row td button", "copy");
  EXPECT_EQ(last_log("User copied"), "User copied");
  click(".tabs > button.app-prefs.unlocked");
  when(find(".tabs > button.app-prefs:not(.unlocked)"));
  click(copy_password, "copy");
  type(".master-modal input[name=password]", kMasterPassword);
  press_keys("Enter");
  when("!document.querySelector('.master-modal')");
  EXPECT_EQ(last_log("Password copied"), "Password copied");
  auto second = read_clipboard(display(), kWait);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, kPassword);
}

TEST_F(RealInput, CtrlShiftUSavesAndUploadsAndTheInputMethodStillComposes) {
  open_site();
  open_in_editor("index.html", "Hallo");
  click(".editor-view:not(.hidden) .editor-host .view-lines");
  press_keys("Control+Home");
  type_text("Neu ");
  press_keys("Control+Shift+U");
  EXPECT_TRUE(
      eventually([&] { return read_text(server_home_ / "index.html") == "Neu <h1>Hallo</h1>\n"; }));
  EXPECT_EQ(read_text(local_ / "index.html"), "Neu <h1>Hallo</h1>\n");

  // A dead accent and a letter still become one character through the input method.
  ASSERT_TRUE(press_keysym(display(), XK_dead_acute));
  ASSERT_TRUE(press_keysym(display(), XK_e));
  when("document.querySelector('.etab-name')?.textContent.includes('●')");
  press_keys("Control+S");
  EXPECT_TRUE(eventually([&] {
    return read_text(local_ / "index.html") == "Neu \u00e9<h1>Hallo</h1>\n";
  })) << read_text(local_ / "index.html");
}

TEST_F(RealInput, RemovingTheLastSiteFromTheEditorTabLeavesTheHintAloneUntilAnImport) {
  fs::create_directories(home() / "imports" / "Neu");
  ASSERT_TRUE(write_file_atomic(home() / "imports" / "Neu" / "a.txt", "a"));
  open_site({true, (home() / "imports").string()});
  open_in_editor("index.html", "Hallo");
  click(".tabs > button", "Settings");
  click(".settings-card button.remove");
  when("!document.querySelector('.etab') && document.querySelector('.hint.center')");
  auto layout = js(R"(
    const box = (s) => { const e = document.querySelector(s);
      if (!e) return null; const r = e.getBoundingClientRect(); return {left: r.left, right: r.right}; };
    return {hint: box('.hint.center'), view: box('.view'), sidebar: box('.sidebar'),
            editorShown: !!document.querySelector('.editor-view:not(.hidden)'),
            tab: document.querySelector('.tabs > button.active')?.textContent.trim()};)");
  EXPECT_EQ(layout["tab"], "Files");
  EXPECT_EQ(layout["editorShown"], false) << "the removed site's file stays open";
  const double hint_middle =
      (layout["hint"]["left"].get<double>() + layout["hint"]["right"].get<double>()) / 2;
  const double view_middle =
      (layout["view"]["left"].get<double>() + layout["view"]["right"].get<double>()) / 2;
  EXPECT_NEAR(hint_middle, view_middle, 2) << layout.dump();
  EXPECT_LE(layout["view"]["right"].get<double>(), layout["sidebar"]["left"].get<double>());

  click(".sidebar-actions button[title^='Import folders']");
  EXPECT_EQ(when("!document.querySelector('.hint.center') && "
                 "document.querySelector('.site.active .site-name')?.textContent"),
            "Neu");
  when(find(row_at("local", "a.txt")));
}

// A site removed while one of its files has unsaved changes asks about them first: declined,
// the site and the edited file stay; accepted, both go and the file on disk is untouched.
TEST_F(RealInput, RemovingASiteWithAnUnsavedFileAsksBeforeItsEditIsLost) {
  open_site({true, false, true, true});
  open_in_editor("index.html", "Hallo");
  click(".editor-view:not(.hidden) .editor-host .view-lines");
  press_keys("Control+Home");
  type_text("Entwurf ");
  when("document.querySelector('.etab-name')?.textContent.includes('\u25cf')");

  click(".tabs > button", "Settings");
  click(".settings-card button.remove");
  EXPECT_TRUE(eventually([&] {
    return dialog_log().find("index.html has unsaved changes") != std::string::npos;
  })) << dialog_log();
  EXPECT_EQ(when("document.querySelectorAll('.sidebar .site').length"), 1);
  EXPECT_EQ(js("return document.querySelectorAll('.etab').length;"), 1)
      << "declining keeps the edited file open";

  click(".settings-card button.remove");
  when("!document.querySelector('.etab') && document.querySelector('.hint.center')");
  EXPECT_EQ(read_text(local_ / "index.html"), "<h1>Hallo</h1>\n");
}

TEST_F(RealInput, TheModifiedColumnFitsItsOwnDatesInEachLanguage) {
  open_site();
  const std::string cells = R"(
    const cells = [...document.querySelectorAll('.pane[data-side=local] tr[data-rel] td:nth-child(3)')];
    return cells.length > 0 && cells.every((td) => td.scrollWidth <= td.clientWidth)
        && document.querySelector('.pane[data-side=local] col:nth-child(3)').style.width;)";
  auto english = js(cells);
  ASSERT_TRUE(english.is_string()) << "a date is cut: " << english.dump();
  switch_language("de");
  when(find(".pane[data-side=local] th:nth-child(3)") + "?.textContent.includes('Geändert')");
  auto german = js(cells);
  ASSERT_TRUE(german.is_string()) << "a date is cut: " << german.dump();
  EXPECT_LT(std::atoi(german.get<std::string>().c_str()),
            std::atoi(english.get<std::string>().c_str()))
      << "24-hour dates need no room for AM and PM";
}

TEST_F(RealInput, ASelectedRowUnderThePointerKeepsItsSelectionColour) {
  open_site();
  // The colours of the variables, resolved the way the rows' backgrounds are.
  auto colours = js(R"(
    const probe = document.createElement('div'); document.body.append(probe);
    const of = (v) => { probe.style.background = `var(${v})`; return getComputedStyle(probe).backgroundColor; };
    const out = {sel: of('--sel'), focus: of('--sel-focus'), hover: of('--hover')}; probe.remove(); return out;)");
  auto background = [&](const std::string& side, const std::string& rel) {
    return js("return getComputedStyle(" + find(row_at(side, rel)) + ").backgroundColor;");
  };
  click(row_at("local", "index.html"));
  click(row_at("remote", "remote.txt"));
  struct Case {
    const char* focus;  // what is clicked before: the pane's body that gets the focus
    const char* side;
    const char* rel;
    const char* colour;
  } cases[] = {
      {".pane[data-side=local] .pane-body", "local", "index.html", "focus"},
      {".pane[data-side=local] .pane-body", "remote", "remote.txt", "sel"},
      {".pane[data-side=remote] .pane-body", "remote", "remote.txt", "focus"},
      {".pane[data-side=remote] .pane-body", "local", "index.html", "sel"},
      {".sidebar input[type=search]", "local", "index.html", "sel"},
  };
  for (const auto& c : cases) {
    // The middle of a body lies below its few rows: the click focuses it and selects nothing.
    click(c.focus);
    hover(row_at(c.side, c.rel));
    EXPECT_EQ(background(c.side, c.rel), colours[c.colour])
        << c.side << " " << c.rel << " after a click on " << c.focus;
  }
}

TEST_F(RealInput, StickyHeadsCoverTheRowsAndEveryPointOfAResizeHandleGrabs) {
  for (int i = 0; i < 60; ++i) write("f" + std::to_string(100 + i) + ".txt", "x");
  open_site();
  when(find(row_at("local", "f159.txt")));
  // Scrolled down, the head lies over rows: at each icon under it the head is what is hit.
  js("document.querySelector('.pane[data-side=local] .pane-body').scrollTop = 300;");
  EXPECT_EQ(when(R"((() => {
    const head = document.querySelector('.pane[data-side=local] th').getBoundingClientRect();
    const under = [...document.querySelectorAll('.pane[data-side=local] .ico')].filter((i) => {
      const r = i.getBoundingClientRect(); return r.top < head.bottom && r.bottom > head.top; });
    return under.length > 0 && under.every((i) => { const r = i.getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, (Math.max(r.top, head.top) + Math.min(r.bottom, head.bottom)) / 2)?.closest('th'); });
  })())"),
            true);

  // Each point across the date column's handle starts a resize.
  const std::string handle = ".pane[data-side=local] th:nth-child(3) .col-resize";
  const std::string width =
      "parseFloat(document.querySelector('.pane[data-side=local] col:nth-child(3)').style.width)";
  // The handle's pixels, as drawn: from its snapped left edge, each as an offset from the
  // in-view centre that the pointer verbs aim at.
  auto pixels = [&] {
    return js("const r = " + find(handle) +
              ".getBoundingClientRect(); const centre = Math.floor((r.left + r.right) / 2);"
              "return {first: Math.floor(r.left) - centre, count: Math.floor(r.right) - "
              "Math.floor(r.left)};");
  };
  const int count = pixels()["count"].get<int>();
  ASSERT_GE(count, 6);
  for (int i = 0; i < count; ++i) {
    const int x = pixels()["first"].get<int>() + i;
    double before = js("return " + width + ";").get<double>();
    drag_by(handle, 10, 0, {x, 0});
    EXPECT_EQ(js("return " + width + ";").get<double>(), before + 10) << "grabbed at pixel " << i;
  }
}

TEST_F(RealInput, TheCursorTextFollowsTheLanguageAndTheOpenedFile) {
  open_site();
  open_in_editor("index.html", "Hallo");
  click(".editor-view:not(.hidden) .editor-host .view-lines");
  press_keys("Control+End");
  EXPECT_EQ(cursor_text("Line 2, column 1"), "Line 2, column 1");
  switch_language("de");
  EXPECT_EQ(cursor_text("Zeile 2, Spalte 1"), "Zeile 2, Spalte 1");

  click(".tabs > button", "Dateien");
  double_click(row_at("local", "css"));
  open_in_editor("css/site.css", "body");
  EXPECT_EQ(cursor_text("Zeile 1, Spalte 1"), "Zeile 1, Spalte 1");
}

TEST_F(RealInput, TheSiteFormRefusesAPortOutOfRangeBeforeAnythingIsSent) {
  open_site();
  click(".tabs > button", "Settings");
  type(".settings-card input[name=port]", "70000");
  click(".settings-card button.test");
  EXPECT_EQ(when(find(".settings-card pre.output") + "?.textContent"),
            "Error: The port must be a whole number from 1 to 65535");
  // A port in range goes to the server, which answers the test.
  type(".settings-card input[name=port]", std::to_string(port_));
  click(".settings-card button.test");
  auto report = when("(() => { const t = " + find(".settings-card pre.output") +
                     "?.textContent; return t && t !== 'Connecting …' ? t : null; })()");
  ASSERT_TRUE(report.is_string());
  EXPECT_EQ(report.get<std::string>().rfind("Error", 0), std::string::npos) << report;
}

TEST_F(RealInput, TheDarkThemeDrawsAPlaceholderClearlyDimmerThanAValue) {
  open_site();
  click(".tabs > button", "Settings");
  const std::string group = ".settings-card input[name=group]";
  when(find(group) + "?.placeholder === 'none'");
  const double placeholder = text_contrast(group);
  type(group, "none");
  when(find(group) + ".value === 'none'");
  const double value = text_contrast(group);
  ASSERT_GT(value, 100) << "no text drawn in the field";
  EXPECT_LT(placeholder, 0.6 * value) << "placeholder " << placeholder << ", value " << value;
}

TEST_F(RealInput, TheShortPasswordHintGoesOnceThePasswordIsLongEnough) {
  write_sites(nlohmann::json::array({site()}));
  start_page();
  type(".master-modal input[name=password]", "kurz12");
  type(".master-modal input[name=repeat]", "kurz12");
  press_keys("Enter");
  EXPECT_EQ(when(find(".master-modal .error-text") + "?.textContent"), "At least 8 characters");
  type(".master-modal input[name=password]", "lang-genug");
  EXPECT_EQ(when(find(".master-modal .error-text") + "?.textContent"),
            "The passwords do not match");
  type(".master-modal input[name=repeat]", "lang-genug");
  when("!document.querySelector('.master-modal .error-text')");
  type(".master-modal input[name=email]", "kunde@example.org");
  press_keys("Enter");
  EXPECT_EQ(last_log("Master password set up"), "Master password set up");
}

}  // namespace
}  // namespace sk::e2e
