// The pure naming rules of copies and remote walks: copy names, destination joins and the
// common parent folder of a list of paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/copy_name.h"
#include "sync/common_parent.h"

namespace sk {
namespace {

// The number n counts from 1, and only from 2 on does it appear in the name. A suffix that is
// already there is not recognised: "a - Kopie.txt" gets a second one instead of a number. A dot in
// first place does not split the name, but one in last place does.
TEST(CopyName, SuffixGoesBeforeTheLastDotOfAFileOtherwiseAtTheEnd) {
  struct Case {
    const char* name;
    bool is_dir;
    unsigned n;
    const char* want;
    const char* why;
  };
  const Case cases[] = {
      {"report.pdf", false, 1, "report - Kopie.pdf", "first copy of a file"},
      {"report.pdf", false, 2, "report - Kopie (2).pdf", "numbered from the second copy on"},
      {"archive.tar.gz", false, 1, "archive.tar - Kopie.gz", "only the last dot counts"},
      {".htaccess", false, 1, ".htaccess - Kopie", "a leading dot is no extension"},
      {"README", false, 3, "README - Kopie (3)", "no dot at all"},
      {"backup.old", true, 1, "backup.old - Kopie", "folders never split their name"},
      {"a - Kopie.txt", false, 1, "a - Kopie - Kopie.txt", "a copy of a copy"},
      {"trailing.", false, 1, "trailing - Kopie.", "a final dot still splits"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copy_name(c.name, c.is_dir, c.n), c.want) << c.why;
  }
}

// The result is relative to the root and has no leading slash. "/" shrinks to nothing, so no
// separator is added either, while the slash inside "a/b" stays.
TEST(JoinDestName, DestinationLosesItsSlashesAndTheRootGivesTheNameAlone) {
  EXPECT_EQ(join_dest_name("", "a.txt"), "a.txt");
  EXPECT_EQ(join_dest_name("/", "a.txt"), "a.txt");
  EXPECT_EQ(join_dest_name("/sub/", "a.txt"), "sub/a.txt");
  EXPECT_EQ(join_dest_name("a/b", "c"), "a/b/c");
}

// Paths are compared folder by folder. For "a/b/c.txt" and "a/bc/d.txt" the parents are a, b and
// a, bc, which share only "a", while a plain text prefix would wrongly reach "a/b".
TEST(CommonParentDir, DeepestFolderThatHoldsEveryPath) {
  struct Case {
    std::vector<std::string> rels;
    const char* want;
    const char* why;
  };
  const Case cases[] = {
      {{}, "", "no paths: the site root"},
      {{"a/b/c.txt"}, "a/b", "one path: its folder"},
      {{"a/b/c.txt", "a/b/d/e.txt"}, "a/b", "one path deeper than the other"},
      {{"a/b/c.txt", "a/bc/d.txt"}, "a", "components, not text prefixes"},
      {{"a/x.txt", "b/y.txt"}, "", "first components differ"},
      {{"x.txt"}, "", "a file in the root has no parent"},
      {{"a/b/c.txt", "x.txt"}, "", "any path without a parent gives the root"},
      {{"/a//b/c.txt/"}, "a/b", "slashes at the ends and empty pieces are dropped"},
      {{"A/x", "a/y"}, "", "letter case counts"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common_parent_dir(c.rels), c.want) << c.why;
  }
}

}  // namespace
}  // namespace sk
