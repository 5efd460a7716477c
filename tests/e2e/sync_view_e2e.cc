// The sync view against the real back end: a prepared local and server tree is compared, its
// same-size files marked as synchronised, and a chosen download, upload and server delete run
// as one job, after which the view compares again.
#include <filesystem>
#include <fstream>

#include "e2e/views_session.h"
#include "fixtures/ftp_server.h"
#include "fixtures/temp_dir.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
constexpr const char* kSiteId = "3f0c2a1e-7d4b-4e8a-9c6f-2b1d0e5a7c90";

void put(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

class SyncViewPage : public ViewsSession {
 protected:
  void SetUp() override {
    ViewsSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(server_.running()) << server_.error();
  }
  void TearDown() override {
    if (!IsSkipped()) (void)keyring().remove(kSiteId);
    ViewsSession::TearDown();
  }

  // One site on the test server whose password is already in the keyring; deletes confirmed.
  void start_with_site() {
    ASSERT_TRUE(keyring().write(kSiteId, server_.options().password));
    write_sites(nlohmann::json::array({{{"id", kSiteId},
                                        {"name", "Shop"},
                                        {"localPath", local_.path().string()},
                                        {"host", "127.0.0.1"},
                                        {"port", server_.port()},
                                        {"user", server_.options().user},
                                        {"remotePath", "/"},
                                        {"passive", true},
                                        {"hasPassword", true}}}));
    start_page(nlohmann::json::array({true}));
    set_up_master();
  }

  // The visible rows of the compare table: path, status label and chosen action.
  nlohmann::json rows() {
    return js(R"(return [...document.querySelectorAll('.sync-view tbody tr[data-rel]')].map((tr) =>
        [tr.cells[0].textContent, tr.cells[1].textContent, tr.querySelector('select').value]);)");
  }
  std::string text_of(const std::string& selector) {
    auto text = js("return document.querySelector(" + js_text(selector) + ")?.textContent.trim();");
    return text.is_string() ? text.get<std::string>() : "";
  }
  // Chooses `action` in the row of `rel`.
  void choose_action(const std::string& rel, const std::string& action) {
    choose(".sync-view tr[data-rel=" + js_text(rel) + "] select", action);
  }
  // True once no step of the view is under way any more and `condition` holds.
  void settled(const std::string& condition) {
    when("!document.querySelector('.sync-view .compare').disabled && (" + condition + ")");
  }

  test::FtpServerProcess server_;
  test::TempDir local_;
};

TEST_F(SyncViewPage, CompareMarkSameAndRunChangeTheStatusesAndCounts) {
  put(local_.path() / "both.txt", "same");
  put(server_.home() / "both.txt", "SAME");
  put(local_.path() / "docs/inner.txt", "12345");
  put(server_.home() / "docs/inner.txt", "abcde");
  put(local_.path() / "diff.txt", "abc");
  put(server_.home() / "diff.txt", "abcdef");
  put(local_.path() / "new.html", "<p>new</p>");
  put(server_.home() / "srv.css", "body{}");
  start_with_site();

  click(".files-view .toolbar button", "Synchronise");
  EXPECT_EQ(last_log("Comparison: 5 files, 1 with action"), "Comparison: 5 files, 1 with action");
  settled("document.querySelector('.sync-view tbody tr')");
  EXPECT_EQ(rows(), nlohmann::json({{"diff.txt", "Different (unknown)", "skip"},
                                    {"new.html", "Local only", "upload"},
                                    {"srv.css", "Server only", "skip"}}));
  EXPECT_EQ(text_of(".sync-view .run"), "Run (1 ↑ · 0 ↓)");
  EXPECT_EQ(text_of(".sync-view .mark-same"), "Mark same-size files as synchronised (2)");

  // The two same-size files become the baseline and then show as synchronised.
  click(".sync-view .mark-same");
  settled("document.querySelector('.sync-view .mark-same').textContent.includes('(0)')");
  click(".sync-view .toolbar label.check input");
  when("document.querySelectorAll('.sync-view tbody tr[data-rel]').length === 5");
  EXPECT_EQ(rows()[0], nlohmann::json({"both.txt", "Synchronised", "skip"}));
  EXPECT_EQ(rows()[2], nlohmann::json({"docs/inner.txt", "Synchronised", "skip"}));
  click(".sync-view .toolbar label.check input");

  // Download the server-only file, delete the differing one on the server, upload the new one.
  choose_action("srv.css", "download");
  choose_action("diff.txt", "delRemote");
  EXPECT_EQ(text_of(".sync-view .run"), "Run (1 ↑ · 1 ↓ · 1 ✕)");
  click(".sync-view .run");
  settled("document.querySelector('.sync-view .run').textContent.trim() === 'Run (1 ↑ · 0 ↓)'");
  EXPECT_EQ(rows(), nlohmann::json({{"diff.txt", "Local only", "upload"}}));
  EXPECT_NE(dialog_log().find("Move 0 file(s) to the trash and permanently delete 1 "
                              "file(s) on the server?\\n\\nServer: diff.txt"),
            std::string::npos)
      << dialog_log();
  EXPECT_TRUE(fs::exists(server_.home() / "new.html"));
  EXPECT_TRUE(fs::exists(local_.path() / "srv.css"));
  EXPECT_FALSE(fs::exists(server_.home() / "diff.txt"));
}

// A compare of 10,000 files draws only the rows in sight: it opens, scrolls to its end by
// keyboard and changes the last row's action, and the run button counts every row.
TEST_F(SyncViewPage, ACompareOfTenThousandFilesDrawsOnlyTheRowsInSight) {
  for (int folder = 0; folder < 100; ++folder) {
    for (int file = 0; file < 100; ++file) {
      put(local_.path() / ("d" + std::to_string(100 + folder)) /
              ("f" + std::to_string(100 + file) + ".txt"),
          "x");
    }
  }
  start_with_site();
  click(".files-view .toolbar button", "Synchronise");
  settled("document.querySelector('.sync-view tbody tr[data-rel]')");
  EXPECT_EQ(text_of(".sync-view .run"), "Run (10000 ↑ · 0 ↓)");
  const std::string drawn = "document.querySelectorAll('.sync-view tbody tr').length";
  EXPECT_LT(js("return " + drawn + ";").get<int>(), 100);

  click(".sync-view tbody tr[data-rel] td:nth-child(2)");
  press_keys("End");
  when("document.querySelector('.sync-view tr[data-rel=\"d199/f199.txt\"]')");
  EXPECT_LT(js("return " + drawn + ";").get<int>(), 100);
  (void)x().screenshot(artifacts() / "sync-10000-end.png");
  choose_action("d199/f199.txt", "skip");
  EXPECT_EQ(text_of(".sync-view .run"), "Run (9999 ↑ · 0 ↓)");
  choose_action("d199/f198.txt", "delLocal");
  EXPECT_EQ(text_of(".sync-view .run"), "Run (9998 ↑ · 0 ↓ · 1 ✕)");
}

}  // namespace
}  // namespace sk::e2e
