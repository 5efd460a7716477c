/*
 * Builds small folder trees in a temporary directory and checks which files the local scan
 * reports, under which keys, and with what time and size. A scan starts at the site's folder or at
 * a path below it, and its keys run from the site's root in either case. Most tests look at the
 * files alone through scan_local_tree; the last two call scan_local_folders, which also names the
 * folders that could not be read. Time and size are what a comparison later holds against the
 * history, so the helper sets both exactly.
 */
#include "sync/local_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fixtures/no_file_override.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class LocalScanTree : public ::testing::Test {
 protected:
  LocalScanTree() { site.localPath = dir.path().string(); }
  fs::path at(const std::string& rel) const { return dir.path() / rel; }
  // A file with `size` bytes dated `mtime`.
  void file(const std::string& rel, size_t size = 3, time_t mtime = 1700000000) {
    fs::create_directories(at(rel).parent_path());
    // The temporary stream is closed at the end of this statement. Were it still open, its data
    // could be written after utimes and replace the date set there.
    std::ofstream(at(rel), std::ios::binary) << std::string(size, 'x');
    struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimes(at(rel).c_str(), times), 0);
  }
  LocalScan scan(const std::string& rel) { return scan_local_tree(site, rel); }

  test::TempDir dir;
  Site site;
};

TEST_F(LocalScanTree, TheSiteRootGivesKeysWithoutPrefix) {
  file("index.html", 5, 1700000001);
  file("css/site.css", 7, 1700000002);
  // Folders have no entry of their own, so a tree of empty ones leaves no trace in the result.
  fs::create_directories(at("empty/inner"));
  LocalScan expected{{"index.html", {1700000001, 5}}, {"css/site.css", {1700000002, 7}}};
  EXPECT_EQ(scan(""), expected);
}

TEST_F(LocalScanTree, AFolderRelGivesKeysFromTheSiteRoot) {
  file("css/site.css");
  file("css/print/p.css");
  file("js/app.js");
  // Slashes around the start are trimmed, and the keys still carry "css/", so they match those of
  // a scan from the root.
  LocalScan found = scan("/css/");
  EXPECT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.count("css/site.css"));
  EXPECT_TRUE(found.count("css/print/p.css"));
}

// A start that is itself a file was asked for by name, so the rules for names do not apply to it.
TEST_F(LocalScanTree, AFileRelIsKeptEvenWhenExcludedOrPartial) {
  site.exclude = {".log"};
  for (std::string rel : {"a/debug.log", "a/page.html.twpart", "a/Thumbs.db"}) {
    file(rel, 4);
    LocalScan expected{{rel, {1700000000, 4}}};
    EXPECT_EQ(scan("/" + rel + "/"), expected) << rel;
  }
}

TEST_F(LocalScanTree, InsideTheWalkExcludedAndPartialNamesAreSkipped) {
  // The list names neither node_modules nor .git, yet both are skipped below. The ending .twpart
  // counts only in lower case, which is why PAGE.HTML.TWPART stays.
  site.exclude = {".log", "cache"};
  file("keep.txt");
  file("page.html.twpart");
  file("PAGE.HTML.TWPART");
  file("debug.log");
  file("cache/x.txt");
  file("node_modules/m/index.js");
  file("sub/.git/config");
  LocalScan found = scan("");
  std::vector<std::string> keys;
  for (const auto& [k, v] : found) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"PAGE.HTML.TWPART", "keep.txt"}));
}

TEST_F(LocalScanTree, LinksAreReportedAsFilesAndNeverWalked) {
  file("real/inner.txt", 2, 1700000005);
  file("target.txt", 9, 1700000006);
  struct timeval times[2] = {{1600000000, 0}, {1600000000, 0}};
  // Creating inner.txt changed the folder's own time, so it is set only afterwards.
  ASSERT_EQ(::utimes(at("real").c_str(), times), 0);
  fs::create_directories(at("walk"));
  fs::create_directory_symlink(at("real"), at("walk/folder-link"));
  fs::create_symlink(at("target.txt"), at("walk/file-link"));
  fs::create_symlink(at("missing"), at("walk/dangling"));
  LocalScan found = scan("walk");
  // Three links were made, but the dangling one has no target to describe and is dropped. The
  // other two report their target's time, and inner.txt does not appear behind the folder link.
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(found["walk/folder-link"].mtime, 1600000000);
  EXPECT_EQ(found["walk/file-link"], (LocalFile{1700000006, 9}));
}

TEST_F(LocalScanTree, PipesAndDevicesAreLeftOutAlsoBehindLinksAndAsTheStart) {
  file("page.html", 4, 1700000007);
  // Reading from a pipe can wait without end for a writer, so one must not get into the result, be
  // it directly, behind a link or as the start.
  ASSERT_EQ(::mkfifo(at("pipe.html").c_str(), 0600), 0);
  fs::create_symlink(at("pipe.html"), at("pipe-link.html"));
  fs::create_symlink("/dev/null", at("null.html"));
  EXPECT_EQ(scan(""), (LocalScan{{"page.html", {1700000007, 4}}}));
  EXPECT_TRUE(scan("pipe.html").empty());
  EXPECT_TRUE(scan("null.html").empty());
}

// The start is followed where a link met during the walk is not, and the keys keep the link's
// name, "alias", instead of the target's.
TEST_F(LocalScanTree, AStartThatIsALinkToAFolderIsWalked) {
  file("real/inner.txt");
  fs::create_directory_symlink(at("real"), at("alias"));
  LocalScan found = scan("alias");
  EXPECT_EQ(found.size(), 1u);
  EXPECT_TRUE(found.count("alias/inner.txt"));
}

TEST_F(LocalScanTree, FilesDatedBefore1970AreLeftOut) {
  // One day before the epoch, while new.txt at exactly 0 marks the first time that is still
  // accepted.
  file("old.txt", 1, -86400);
  file("new.txt", 1, 0);
  LocalScan found = scan("");
  EXPECT_EQ(found.size(), 1u);
  EXPECT_TRUE(found.count("new.txt"));
  EXPECT_TRUE(scan("old.txt").empty());
}

TEST_F(LocalScanTree, MissingStartsAndUnusableSiteFoldersGiveNothing) {
  file("a.txt");
  EXPECT_TRUE(scan("nothing/here").empty());
  site.localPath = "";
  EXPECT_TRUE(scan("a.txt").empty());
  // A relative folder would depend on the directory the program runs in. It gives an empty result,
  // as an empty path does, though a.txt exists in the real folder.
  site.localPath = "relative/path";
  EXPECT_TRUE(scan("").empty());
}

TEST_F(LocalScanTree, AnUnreadableFolderContributesNothingAndIsNamedAsAGap) {
  file("open/a.txt");
  file("closed/b.txt");
  fs::permissions(at("closed"), fs::perms::none);
  LocalTree found, inside;
  // A privileged user could read the folder in spite of its mode, so the scans run without that
  // ability.
  const bool ran = test::run_without_file_override([&] {
    found = scan_local_folders(site, "");
    inside = scan_local_folders(site, "closed/b.txt");  // a start that cannot be looked at
  });
  // Restored before the skip and the assertions, since these can leave the test early and the
  // temporary folder must still be removable.
  fs::permissions(at("closed"), fs::perms::owner_all);
  if (!ran) GTEST_SKIP() << "the file-override capabilities cannot be dropped";
  EXPECT_EQ(found.files.size(), 1u);
  EXPECT_TRUE(found.files.count("open/a.txt"));
  ASSERT_EQ(found.gaps.size(), 1u);
  EXPECT_EQ(found.gaps[0].rel, "closed");
  EXPECT_EQ(found.gaps[0].text, "Ordner nicht lesbar: /closed: Permission denied (os error 13)");
  EXPECT_TRUE(inside.files.empty());
  ASSERT_EQ(inside.gaps.size(), 1u);
  // When the start itself cannot be looked at, the gap carries the start's path and not that of
  // the closed folder above it.
  EXPECT_EQ(inside.gaps[0].rel, "closed/b.txt");
}

TEST_F(LocalScanTree, DeepTreesStopAtTheSharedDepthBoundAndNameTheFolderBelowIt) {
  // 100 levels: walked without recursion, files down to level 40, the rest named.
  std::string rel;
  for (int i = 0; i < 100; ++i) rel += "d/";
  fs::create_directories(at(rel));
  file(rel + "leaf.txt");
  std::string level40;
  for (int i = 0; i < 40; ++i) level40 += "d/";
  file(level40 + "at40.txt");
  LocalTree found = scan_local_folders(site, "");
  EXPECT_EQ(found.files.count(level40 + "at40.txt"), 1u);
  EXPECT_EQ(found.files.count(rel + "leaf.txt"), 0u);
  ASSERT_EQ(found.gaps.size(), 1u);
  // level40 ends with a slash, so this is the folder on level 41. The 60 levels from there down
  // give one gap, not one each.
  EXPECT_EQ(found.gaps[0].rel, level40 + "d");
  EXPECT_EQ(found.gaps[0].text,
            "Ordner zu tief verschachtelt, nicht gelesen: /" + level40 + "d (mehr als 40 Ebenen)");
}

}  // namespace
}  // namespace sk
