/*
 * Creates, renames and looks up items below a temporary site folder, then checks the disk as well
 * as the returned Status. The common rule is that a refused operation changes nothing: no parent
 * folder appears and no existing item is replaced. System failures come back as the bare system
 * text without a path, while a taken rename target has a message of its own that names it.
 */
#include "local/local_ops.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/file_write.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class LocalOps : public ::testing::Test {
 protected:
  std::string at(const std::string& rel) { return (dir.path() / rel).string(); }
  std::string site() { return dir.path().string(); }
  void file(const std::string& rel, const std::string& content) {
    std::ofstream(dir.path() / rel, std::ios::binary) << content;
  }
  std::string text(const std::string& rel) { return read_file(at(rel)).value(); }
  test::TempDir dir;
};

TEST_F(LocalOps, MakeDirCreatesOneFolderAndNeverItsParents) {
  ASSERT_TRUE(make_local_dir(site(), "a").ok());
  EXPECT_TRUE(fs::is_directory(at("a")));
  // Neither x nor x/y exists. The call fails on the missing parent, and the check on x below shows
  // that it was not created on the way.
  auto missing_parent = make_local_dir(site(), "x/y");
  ASSERT_FALSE(missing_parent.ok());
  EXPECT_EQ(missing_parent.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(at("x")));
  // A folder that is already there is an error, not a silent success.
  auto existing = make_local_dir(site(), "a");
  ASSERT_FALSE(existing.ok());
  EXPECT_EQ(existing.error(), "File exists (os error 17)");
}

TEST_F(LocalOps, RenameMovesAnItemWithinTheSite) {
  file("a.txt", "A");
  fs::create_directory(at("sub"));
  // The second rel is the complete new path including the name, not the folder to move into.
  ASSERT_TRUE(rename_local_item(site(), "a.txt", "sub/a.txt").ok());
  EXPECT_EQ(text("sub/a.txt"), "A");
  EXPECT_FALSE(fs::exists(at("a.txt")));
}

TEST_F(LocalOps, RenameNeverReplacesAnExistingItem) {
  file("a.txt", "A");
  file("b.txt", "B");
  auto st = rename_local_item(site(), "a.txt", "b.txt");
  ASSERT_FALSE(st.ok());
  // The message names the target, the item that is in the way.
  EXPECT_EQ(st.error(), "«b.txt» existiert bereits");
  EXPECT_EQ(text("a.txt"), "A");
  EXPECT_EQ(text("b.txt"), "B");
}

TEST_F(LocalOps, RenameRefusesATargetThatTheExistenceCheckCannotSee) {
  // A dangling link fails the check (it follows links) but is still an item: only the
  // no-replace rename keeps it from being overwritten.
  file("a.txt", "A");
  fs::create_symlink(at("gone"), at("b.txt"));
  auto st = rename_local_item(site(), "a.txt", "b.txt");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "«b.txt» existiert bereits");
  EXPECT_TRUE(fs::is_symlink(at("b.txt")));
  EXPECT_EQ(text("a.txt"), "A");
}

TEST_F(LocalOps, RenameIntoAMissingFolderAnswersTheSystemsText) {
  file("a.txt", "A");
  auto st = rename_local_item(site(), "a.txt", "nope/a.txt");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "No such file or directory (os error 2)");
}

TEST_F(LocalOps, NearestExistingPathStepsUpToWhatExists) {
  const std::string base = dir.path().string();
  fs::create_directory(at("a"));
  file("a/page.html", "");
  // "a/b/c.txt" and "a/b" are missing, so the answer is "a", the first parent that exists.
  EXPECT_EQ(nearest_existing_path(base, "a/b/c.txt"), at("a"));
  // The trailing slash is dropped, and a file is as good an answer as a folder.
  EXPECT_EQ(nearest_existing_path(base, "a/page.html/"), at("a/page.html"));
  EXPECT_EQ(nearest_existing_path(base, "x/y"), base);
  // The search stops at the site folder even when that is missing itself: its path is returned
  // unchanged and nothing above it is tried.
  EXPECT_EQ(nearest_existing_path(base + "/missing-site", "x"), base + "/missing-site");
}

}  // namespace
}  // namespace sk
