// Paths with "/" between their pieces: trimming their ends, splitting them into pieces and at
// the last "/".
#include "core/slash_path.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace sk {
namespace {

TEST(TrimSlashes, RemovesSlashesAtBothEndsOnly) {
  EXPECT_EQ(trim_slashes("//a/b//"), "a/b");
  EXPECT_EQ(trim_slashes("///"), "");
  EXPECT_EQ(trim_slashes("a\\"), "a\\");
}

TEST(LastSlash, SplitsAPathIntoFolderAndName) {
  struct Case {
    const char* path;
    const char* before;
    const char* last;
  };
  const Case cases[] = {
      {"a/b/c.txt", "a/b", "c.txt"}, {"c.txt", "", "c.txt"}, {"", "", ""}, {"/top", "", "top"},
      {"a/b/", "a/b", ""},           {"a\\b", "", "a\\b"},  // "\" is part of a name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(before_last_piece(c.path), c.before) << c.path;
    EXPECT_EQ(last_piece(c.path), c.last) << c.path;
  }
}

TEST(SlashPieces, SplitsAtEverySlashKeepingEmptyPieces) {
  struct Case {
    const char* path;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"a/b/c.txt", {"a", "b", "c.txt"}},
      {"a//b/", {"a", "", "b", ""}},
      {"/top", {"", "top"}},
      {"", {""}},
      {"/", {"", ""}},
      {"a\\b/..", {"a\\b", ".."}},  // "\" is part of a name, ".." a piece like any other
  };
  for (const Case& c : cases) EXPECT_EQ(slash_pieces(c.path), c.pieces) << c.path;
}

TEST(ChildPath, PutsOneSlashBetweenAFolderAndAName) {
  EXPECT_EQ(child_path("a/b", "c.txt"), "a/b/c.txt");
  EXPECT_EQ(child_path("", "c.txt"), "c.txt");  // the site root
  EXPECT_EQ(child_path("a", ""), "a/");
}

}  // namespace
}  // namespace sk
