// The files view, the transfers panel and the editor against the real back end: a site whose
// server is pyftpdlib on 127.0.0.1 and whose password is in the private keyring. Both sides
// are listed, files go up, a failing upload leaves its error row, a delete goes to the trash
// after the question, a drag moves a file, and a file is edited, saved and uploaded.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "core/file_write.h"
#include "e2e/views_session.h"
#include "fixtures/eventually.h"
#include "fixtures/local_file.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using test::read_text;
constexpr milliseconds kWait(20000);
constexpr const char* kSiteId = "5d0c2a4e-7f1b-4c8a-9e3d-2b6f8a1c0e11";
constexpr const char* kUser = "stage";
constexpr const char* kPassword = "e2e-ftp-pass";

class FilesAndEditor : public ViewsSession {
 protected:
  void SetUp() override {
    ViewsSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    local_ = home() / "site";
    server_home_ = home() / "server";
    fs::create_directories(local_ / "css");
    fs::create_directories(server_home_);
    write("index.html", "<h1>Hallo</h1>\n");
    write("css/site.css", "body {}\n");
    ASSERT_TRUE(write_file_atomic(server_home_ / "remote.txt", "vom Server\n"));
    start_ftp();
    ASSERT_TRUE(keyring().write(kSiteId, kPassword));
  }
  void TearDown() override {
    if (port_ != 0) (void)keyring().remove(kSiteId);
    ViewsSession::TearDown();
    if (ftp_) ftp_->stop();
  }

  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((local_ / rel).parent_path());
    ASSERT_TRUE(write_file_atomic(local_ / rel, text));
  }
  // Gives the local file `rel` a sync-history record: as it is now, or (`as_now` false) as it
  // was before a change that was never uploaded.
  void record_transfer(const std::string& rel, bool as_now) {
    struct stat st;
    ASSERT_EQ(::stat((local_ / rel).c_str(), &st), 0);
    const uint64_t size = as_now ? static_cast<uint64_t>(st.st_size) : 3;
    nlohmann::json history = {{rel, {{"lm", st.st_mtim.tv_sec}, {"ls", size}, {"rs", size}}}};
    fs::create_directories(data_dir() / "sync");
    ASSERT_TRUE(
        write_file_atomic(data_dir() / "sync" / (std::string(kSiteId) + ".json"), history.dump()));
  }
  // Another program's write: a new file of `text` renamed over `rel`.
  void change_outside(const std::string& rel, const std::string& text) { write(rel, text); }

  // pyftpdlib prints its port once it accepts connections; `more` are further options.
  void start_ftp(const std::vector<std::string>& more = {}) {
    auto script = fs::path(STAGEKEEPER_SOURCE_DIR) / "tests" / "fixtures" / "ftp_server.py";
    auto log = home() / "logs" / ("ftp" + std::to_string(++starts_) + ".log");
    std::vector<std::string> command = {"/usr/bin/python3",    script.string(), "--home",
                                        server_home_.string(), "--user",        kUser,
                                        "--password",          kPassword};
    command.insert(command.end(), more.begin(), more.end());
    port_ = 0;
    ftp_ = std::make_unique<ChildProcess>(command, std::vector<std::string>{"PATH=/usr/bin:/bin"},
                                          log);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until && port_ == 0) {
      std::string text = read_text(log);
      auto at = text.find("PORT ");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::atoi(text.c_str() + at + 5);
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_NE(port_, 0) << "the FTP server did not start";
  }

  void open_site(const nlohmann::json& answers = nlohmann::json::array(),
                 const nlohmann::json& more_sites = nlohmann::json::array()) {
    nlohmann::json site = {{"id", kSiteId},       {"name", "Shop"},  {"localPath", local_.string()},
                           {"host", "127.0.0.1"}, {"port", port_},   {"user", kUser},
                           {"remotePath", "/"},   {"passive", true}, {"hasPassword", true}};
    for (const auto& [key, value] : site_extra_.items()) site[key] = value;
    nlohmann::json sites = nlohmann::json::array({site});
    for (const auto& more : more_sites) sites.push_back(more);
    write_sites(sites);
    start_page(answers);
    set_up_master();
    when(row("local", "index.html"));
    when(row("remote", "remote.txt"));
  }

  // The selector of the row of `rel` in the pane of `side`, and the row in a page expression.
  static std::string row_at(const std::string& side, const std::string& rel) {
    return ".pane[data-side=\"" + side + "\"] tr[data-rel=\"" + rel + "\"]";
  }
  static std::string row(const std::string& side, const std::string& rel) {
    return "document.querySelector(" + js_text(row_at(side, rel)) + ")";
  }

  void shot(const std::string& name) { (void)x().screenshot(artifacts() / (name + ".png")); }

  // Clicks the toolbar or editor button whose text contains `text`, once it is enabled.
  void press(const std::string& scope, const std::string& text) {
    click(scope + " button:not(:disabled)", text);
  }
  // Clicks into the editor's text and types `text` at its start, as the keyboard would.
  void type_in_editor(const std::string& text) {
    click(".editor-view:not(.hidden) .editor-host .view-lines");
    press_keys("Control+Home");
    type_text(text);
  }

  // Waits (bounded) for `done` to hold on the disk.
  static bool eventually(const std::function<bool()>& done) {
    return test::eventually(done, kWait, milliseconds(100));
  }

  fs::path local_, server_home_;
  int port_ = 0;
  int starts_ = 0;
  nlohmann::json site_extra_ = nlohmann::json::object();  // more fields of the site
  std::unique_ptr<ChildProcess> ftp_;
};

TEST_F(FilesAndEditor, BothSidesAreListedAndASelectedFileIsUploaded) {
  open_site();
  EXPECT_EQ(when(row("local", "css") + "?.dataset.dir"), "1");
  click(row_at("local", "index.html"));
  press(".files-view .toolbar", "Upload");
  EXPECT_TRUE(
      eventually([&] { return read_text(server_home_ / "index.html") == "<h1>Hallo</h1>\n"; }));
  // The job's change report lists the server folder again.
  when(row("remote", "index.html"));
  EXPECT_EQ(when("document.querySelector('.log-line.ok, .statusbar .ok')?.textContent"),
            "Upload: index.html: 1 file(s) done");
  shot("files-uploaded");
}

// Files that came without a job (no change event tells the page) are listed once the user asks:
// F5 lists the local pane's open folders again, the menu's Refresh the server pane's.
TEST_F(FilesAndEditor, F5AndTheMenusRefreshListFilesThatCameWithoutAJob) {
  open_site();
  click(row_at("local", "css") + " .twist");
  when(row("local", "css/site.css"));
  write("neu.html", "<p>neu</p>\n");
  write("css/neu.css", "p {}\n");
  ASSERT_TRUE(write_file_atomic(server_home_ / "neu.txt", "neu\n"));

  click(row_at("local", "index.html"));
  press_keys("F5");
  when(row("local", "neu.html"));
  when(row("local", "css/neu.css"));
  EXPECT_EQ(js("return !!" + row("remote", "neu.txt") + ";"), false);

  right_click(row_at("remote", "remote.txt"));
  click(".ctx-item", "Refresh");
  when(row("remote", "neu.txt"));
}

TEST_F(FilesAndEditor, FailingUploadStaysInThePanelWithItsError) {
  // The server has a file where the upload needs a folder.
  ASSERT_TRUE(write_file_atomic(server_home_ / "blocked", "a file"));
  write("blocked/inner.txt", "x");
  open_site();
  click(row_at("local", "blocked"));
  press(".files-view .toolbar", "Upload");
  when("document.querySelector('.transfers .job.error')");
  EXPECT_EQ(when("document.querySelector('.transfers .job.error .job-stats')?.textContent"),
            "0/1 · 1 errors · 0 B · with errors");
  EXPECT_NE(when("document.querySelector('.transfers .job.error button.icon')?.title"), nullptr);
  shot("files-upload-error");
}

TEST_F(FilesAndEditor, DeleteAsksThenMovesTheFileToTheTrash) {
  open_site({true});
  click(row_at("local", "index.html"));
  press_keys("Delete");
  EXPECT_TRUE(eventually([&] { return !fs::exists(local_ / "index.html"); }));
  EXPECT_TRUE(fs::exists(home() / "data" / "Trash" / "files" / "index.html"));
  auto question = nlohmann::json::parse(dialog_log());
  EXPECT_EQ(question["title"], "Delete locally");
  EXPECT_EQ(question["text"], "Move 1 item(s) to the trash?\n\nindex.html");
  EXPECT_EQ(when("document.querySelector('.statusbar .ok')?.textContent"),
            "1 item(s) moved to the trash");
}

TEST_F(FilesAndEditor, DraggingAFileOntoAFolderMovesIt) {
  open_site();
  drag(row_at("local", "index.html"), row_at("local", "css"));
  EXPECT_TRUE(eventually([&] { return fs::exists(local_ / "css" / "index.html"); }));
  EXPECT_FALSE(fs::exists(local_ / "index.html"));
  EXPECT_EQ(when("document.querySelector('.statusbar .ok')?.textContent"),
            "Moved (local): index.html → css/index.html");
}

TEST_F(FilesAndEditor, AFileIsEditedSavedAndUploaded) {
  open_site();
  double_click(row_at("local", "index.html"));
  when("document.querySelector('.editor-view:not(.hidden) .etab.active')");
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Hallo')");
  type_in_editor("Neu ");
  EXPECT_EQ(when("[...document.querySelectorAll('.etab-name')].map((b) => b.textContent.trim())"
                 ".find((t) => t.endsWith('●'))"),
            "index.html ●");
  shot("editor-dirty");
  press(".editor-tabs", "Save");
  EXPECT_TRUE(
      eventually([&] { return read_text(local_ / "index.html") == "Neu <h1>Hallo</h1>\n"; }));
  when("!document.querySelector('.etab-name').textContent.includes('●')");
  press(".editor-tabs", "Save & upload");
  EXPECT_TRUE(
      eventually([&] { return read_text(server_home_ / "index.html") == "Neu <h1>Hallo</h1>\n"; }));
}

TEST_F(FilesAndEditor, OpeningAServerFileReloadsItsCleanEditorCopy) {
  ASSERT_TRUE(write_file_atomic(server_home_ / "index.html", "<h1>Server</h1>\n"));
  record_transfer("index.html", true);
  open_site();
  double_click(row_at("local", "index.html"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Hallo')");
  click(".tabs > button", "Files");
  when(row("remote", "index.html"));
  double_click(row_at("remote", "index.html"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Server')");
  EXPECT_EQ(read_text(local_ / "index.html"), "<h1>Server</h1>\n");
  EXPECT_EQ(dialog_log(), "") << "a clean copy is replaced without a question";
}

TEST_F(FilesAndEditor, OpeningAServerFileOverUnsavedChangesAsksFirst) {
  ASSERT_TRUE(write_file_atomic(server_home_ / "index.html", "<h1>Server</h1>\n"));
  open_site({false});
  double_click(row_at("local", "index.html"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Hallo')");
  type_in_editor("Neu ");
  when("document.querySelector('.etab-name')?.textContent.includes('●')");
  click(".tabs > button", "Files");
  when(row("remote", "index.html"));
  double_click(row_at("remote", "index.html"));
  EXPECT_TRUE(eventually([&] { return !dialog_log().empty(); }));
  auto question = nlohmann::json::parse(dialog_log());
  EXPECT_EQ(question["text"], "index.html has unsaved changes. Overwrite with the server file?");
  // Cancelled: the local copy and the edit stay.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_EQ(read_text(local_ / "index.html"), "<h1>Hallo</h1>\n");
  EXPECT_EQ(js("return document.querySelector('.etab-name').textContent.includes('●');"), true);
}

// A local copy changed since its last transfer: opening the server's file asks; "open the
// local copy" keeps it, "replace" puts it in the trash and opens the server's text.
TEST_F(FilesAndEditor, OpeningAServerFileOverAChangedLocalCopyAsksAndTrashesItOnReplace) {
  ASSERT_TRUE(write_file_atomic(server_home_ / "index.html", "<h1>Server</h1>\n"));
  record_transfer("index.html", false);
  open_site();
  when(row("remote", "index.html"));
  double_click(row_at("remote", "index.html"));
  EXPECT_EQ(when("document.querySelector('.modal.question .question-text')?.textContent"),
            "index.html was changed locally since its last transfer. Replace it with the "
            "server's file? The local copy goes to the trash.");
  click(".modal.question button", "Open the local copy");
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Hallo')");
  EXPECT_EQ(read_text(local_ / "index.html"), "<h1>Hallo</h1>\n");

  click(".tabs > button", "Files");
  double_click(row_at("remote", "index.html"));
  click(".modal.question button", "Replace with the server's file");
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Server')");
  EXPECT_EQ(read_text(local_ / "index.html"), "<h1>Server</h1>\n");
  EXPECT_EQ(read_text(home() / "data" / "Trash" / "files" / "index.html"), "<h1>Hallo</h1>\n");
  EXPECT_EQ(dialog_log(), "") << "no other question was asked";
}

// A save over a file that another program changed asks; "reload" shows the file's new text and
// writes nothing, "overwrite" writes the editor's text.
TEST_F(FilesAndEditor, ASaveAfterAnOutsideChangeAsksToOverwriteOrReload) {
  open_site();
  double_click(row_at("local", "index.html"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Hallo')");
  type_in_editor("Neu ");
  change_outside("index.html", "<p>von aussen</p>\n");
  press_keys("Control+s");
  EXPECT_EQ(when("document.querySelector('.modal.question .question-text')?.textContent"),
            "index.html was changed outside the editor since it was opened. Overwrite it?");
  click(".modal.question button", "Reload from disk");
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('aussen')");
  EXPECT_EQ(read_text(local_ / "index.html"), "<p>von aussen</p>\n");
  when("!document.querySelector('.etab-name').textContent.includes('●')");

  type_in_editor("Mein ");
  change_outside("index.html", "<p>wieder anders</p>\n");
  press(".editor-tabs", "Save");
  click(".modal.question button", "Overwrite");
  EXPECT_TRUE(
      eventually([&] { return read_text(local_ / "index.html") == "Mein <p>von aussen</p>\n"; }));
  when("!document.querySelector('.etab-name').textContent.includes('●')");
  // The stamp of that save lets the next one through without a question.
  type_in_editor("!");
  press_keys("Control+s");
  EXPECT_TRUE(
      eventually([&] { return read_text(local_ / "index.html") == "!Mein <p>von aussen</p>\n"; }));
  EXPECT_EQ(js("return document.querySelector('.modal.question') === null;"), true);
}

// A clean file that changed on disk while another view was shown shows its new text when the
// editor comes back.
TEST_F(FilesAndEditor, ACleanFileChangedOnDiskIsReloadedWhenItsTabIsShownAgain) {
  open_site();
  double_click(row_at("local", "index.html"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('Hallo')");
  click(".tabs > button", "Files");
  change_outside("index.html", "<p>neu von aussen</p>\n");
  click(".tabs > button", "Editor");
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('aussen')");
  EXPECT_EQ(js("return document.querySelector('.etab-name').textContent.includes('●');"), false);
}

// A server whose data connections move 2 KiB a second takes seconds to list 120 files: the
// refreshed pane says that it is loading while its old rows stay, and stops saying so after.
TEST_F(FilesAndEditor, ASlowListingShowsThatItIsLoadingOverTheOldRows) {
  for (int i = 100; i < 220; ++i) {
    ASSERT_TRUE(write_file_atomic(server_home_ / ("slow-" + std::to_string(i) + ".txt"), "x"));
  }
  ftp_->stop();
  start_ftp({"--rate", "2048"});
  open_site();
  const std::string mark = "document.querySelector('.pane[data-side=remote] .loading-mark')";
  when("!" + mark);
  click(row_at("remote", "remote.txt"));
  press_keys("F5");
  EXPECT_EQ(when(mark + "?.textContent && " + row("remote", "slow-100.txt") + " && " + mark +
                 ".textContent"),
            "Loading …");
  when("!" + mark);
  EXPECT_EQ(js("return !!" + row("remote", "slow-100.txt") + ";"), true);
}

// A web address whose default program cannot start is logged as an error, as a failed "show
// in the file manager" is.
TEST_F(FilesAndEditor, AWebAddressThatCannotBeOpenedIsLogged) {
  std::filesystem::create_directories(home() / "data" / "applications");
  ASSERT_TRUE(write_file_atomic(home() / "data" / "applications" / "sk-gone-browser.desktop",
                                "[Desktop Entry]\nType=Application\nName=Gone\nExec=" +
                                    (home() / "no-such-browser").string() +
                                    " %u\nMimeType=x-scheme-handler/https;\n"));
  ASSERT_TRUE(write_file_atomic(
      home() / "config" / "mimeapps.list",
      "[Default Applications]\nx-scheme-handler/https=sk-gone-browser.desktop\n"));
  site_extra_ = {{"webUrl", "shop.example.test"}};
  open_site();
  click(".tabs button", "https://shop.example.test");
  auto logged = when("document.querySelector('.statusbar .last-log.error')?.textContent");
  ASSERT_TRUE(logged.is_string());
  EXPECT_EQ(logged.get<std::string>().rfind("Open in browser: ", 0), 0u) << logged;
}

// The editor's code is loaded only when the first file opens, and then its workers run: the
// JSON worker marks the error in a broken file.
TEST_F(FilesAndEditor, TheEditorIsLoadedWithTheFirstFileAndItsWorkersRun) {
  write("data.json", "{\"a\": 1,, }\n");
  open_site();
  EXPECT_EQ(js("return self.MonacoEnvironment === undefined && "
               "!document.querySelector('.monaco-editor');"),
            true);
  when(row("local", "data.json"));
  double_click(row_at("local", "data.json"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('a')");
  when("document.querySelector('.editor-host .squiggly-error')");
  EXPECT_EQ(js("return typeof self.MonacoEnvironment?.getWorker;"), "function");
}

// Closing every folder from deep down a long one draws the remaining rows at once: the pane
// is never left empty while it scrolls back.
TEST_F(FilesAndEditor, CollapsingAllFromTheEndOfALongFolderKeepsRowsDrawn) {
  for (int i = 1000; i < 4000; ++i) write("big/f" + std::to_string(i) + ".txt", "x");
  open_site();
  double_click(row_at("local", "big"));
  click(row_at("local", "big/f1000.txt"));
  press_keys("End");
  when(row("local", "big/f3999.txt"));
  click(".pane[data-side=local] .pane-head button[title='Collapse all']");
  EXPECT_EQ(js("return [...document.querySelectorAll('.pane[data-side=local] tr[data-rel]')]"
               ".map((tr) => tr.dataset.rel);"),
            nlohmann::json({"big", "css", "index.html"}));
}

TEST_F(FilesAndEditor, AFileOpenThroughTwoOverlappingSitesKeepsItsTextUntilTheLastTabCloses) {
  // A second site whose folder lies inside the first: css/site.css is one file with two keys.
  nlohmann::json styles = {{"id", "5d0c2a4e-7f1b-4c8a-9e3d-2b6f8a1c0e22"},
                           {"name", "Styles"},
                           {"localPath", (local_ / "css").string()}};
  open_site(nlohmann::json::array(), nlohmann::json::array({styles}));
  double_click(row_at("local", "css"));
  when(row("local", "css/site.css"));
  double_click(row_at("local", "css/site.css"));
  when("document.querySelector('.editor-host .view-lines')?.textContent.includes('body')");
  click(".site", "Styles");
  click(".tabs > button", "Files");
  when(row("local", "site.css"));
  double_click(row_at("local", "site.css"));
  EXPECT_EQ(when("document.querySelectorAll('.etab').length === 2 && "
                 "document.querySelector('.etab.active')?.title"),
            "site.css");
  // Closing the second tab leaves the first one's text in place, still editable and saved.
  click(".etab.active .etab-close");
  when("document.querySelectorAll('.etab').length === 1");
  click(".tabs > button", "Editor");
  click(".etab-name");
  when(
      "document.querySelector('.editor-view:not(.hidden) .view-lines')?.textContent"
      ".includes('body')");
  type_in_editor("a ");
  when("document.querySelector('.etab-name')?.textContent.includes('●')");
  press(".editor-tabs", "Save");
  EXPECT_TRUE(eventually([&] { return read_text(local_ / "css" / "site.css") == "a body {}\n"; }));
}

}  // namespace
}  // namespace sk::e2e
