#include "git/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class FindProgram : public ::testing::Test {
 protected:
  // A folder below the test folder, holding an executable "git" when `with_git` is set.
  fs::path folder(const char* name, bool with_git = true) {
    fs::path dir = tmp.path() / name;
    fs::create_directories(dir);
    if (with_git) {
      std::ofstream(dir / "git") << "#!/bin/sh\n";
      fs::permissions(dir / "git", fs::perms::owner_all);
    }
    return dir;
  }

  test::TempDir tmp;
};

TEST_F(FindProgram, OwnFolderComesBeforePath) {
  auto own = folder("own");
  auto on_path = folder("bin");
  auto found = find_program("git", own, on_path.string());
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, own / "git");
}

TEST_F(FindProgram, PathEntriesAreSearchedInOrder) {
  auto empty = folder("empty", false);
  auto first = folder("first");
  auto second = folder("second");
  auto found = find_program("git", tmp.path() / "missing",
                            empty.string() + "::" + first.string() + ":" + second.string());
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, first / "git");
}

TEST_F(FindProgram, SkipsFilesThatCannotRunAndFolders) {
  auto plain = folder("plain", false);
  std::ofstream(plain / "git") << "not executable";
  fs::permissions(plain / "git", fs::perms::owner_read | fs::perms::owner_write);
  auto dir = folder("dir", false);
  fs::create_directory(dir / "git");
  auto good = folder("good");
  auto found = find_program("git", {}, plain.string() + ":" + dir.string() + ":" + good.string());
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, good / "git");
}

TEST_F(FindProgram, NeverLooksInTheWorkingFolder) {
  folder("here");
  std::ofstream(tmp.path() / "git") << "#!/bin/sh\n";
  fs::permissions(tmp.path() / "git", fs::perms::owner_all);
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  // Empty and relative entries would both mean the working folder.
  auto found = find_program("git", {}, ":.:./:" + std::string("here"));
  fs::current_path(before);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "program not found");
}

TEST_F(FindProgram, NothingFoundIsProgramNotFound) {
  auto found = find_program("git", folder("a", false), folder("b", false).string());
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "program not found");
}

}  // namespace
}  // namespace sk
