/*
 * Checks move_to_trash against the sandbox's own trash: items land under files, each with a
 * .trashinfo that records where it came from. A list is handled as a whole, so one missing item
 * keeps the others in place. Links are moved as links, without touching what they point to.
 */
#include "local/trash.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/file_write.h"
#include "fixtures/temp_dir.h"
#include "local/test_desktop_sandbox.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class Trash : public ::testing::Test {
 protected:
  Trash() : sandbox(test::test_desktop_sandbox()) {}
  std::string at(const std::string& rel) { return (site.path() / rel).string(); }
  void file(const std::string& rel, const std::string& content = "x") {
    std::ofstream(site.path() / rel, std::ios::binary) << content;
  }
  // The .trashinfo of the trashed item named `name`, or "" when there is none.
  std::string info(const std::string& name) {
    auto r = read_file(sandbox.trash() / "info" / (name + ".trashinfo"));
    return r ? *r : std::string();
  }

  // The trash is shared by all tests of the process. An item whose name is already there gets
  // another one, so a test that looks up a name needs one that no other test trashes.
  const test::DesktopSandbox& sandbox;
  test::TempDir site;
};

TEST_F(Trash, MovesFilesAndFoldersIntoTheTrashWithTheirOrigin) {
  file("a.txt", "A");
  fs::create_directories(site.path() / "img/icons");
  file("img/icons/logo.png");
  ASSERT_TRUE(move_to_trash({at("a.txt"), at("img")}).ok());
  EXPECT_FALSE(fs::exists(at("a.txt")));
  EXPECT_FALSE(fs::exists(at("img")));
  EXPECT_EQ(read_file(sandbox.trash() / "files/a.txt").value(), "A");
  EXPECT_TRUE(fs::exists(sandbox.trash() / "files/img/icons/logo.png"));
  const std::string a_info = info("a.txt");
  // rfind with position 0 tests for a prefix; the date itself varies and is left open.
  EXPECT_EQ(a_info.rfind("[Trash Info]\nPath=" + at("a.txt") + "\nDeletionDate=", 0), 0u) << a_info;
  EXPECT_NE(info("img").find("Path=" + at("img") + "\n"), std::string::npos);
}

TEST_F(Trash, OneMissingItemMovesNothingAtAll) {
  file("keep.txt");
  auto st = move_to_trash({at("keep.txt"), at("gone.txt")});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Failed to move \"" + at("gone.txt") +
                            "\" to the trash: No such file or directory (os error 2)");
  // The missing item comes second, so moving one by one without undoing would already have taken
  // keep.txt.
  EXPECT_TRUE(fs::exists(at("keep.txt")));
  EXPECT_EQ(info("keep.txt"), "");
}

TEST_F(Trash, ALinkGoesToTheTrashAndItsTargetStays) {
  file("target.txt", "T");
  fs::create_symlink(at("target.txt"), at("link.txt"));
  fs::create_symlink(at("nowhere"), at("dangling"));
  ASSERT_TRUE(move_to_trash({at("link.txt"), at("dangling")}).ok());
  EXPECT_EQ(read_file(at("target.txt")).value(), "T");
  EXPECT_TRUE(fs::is_symlink(sandbox.trash() / "files/link.txt"));
  // symlink_status does not follow the link. A plain exists would be false for a dangling link
  // even before the move.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("dangling"))));
}

TEST_F(Trash, AnEmptyListMovesNothingAndSucceeds) {
  EXPECT_TRUE(move_to_trash({}).ok());
}

}  // namespace
}  // namespace sk
