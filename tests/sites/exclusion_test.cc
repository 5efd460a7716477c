/*
 * Checks the name filter is_excluded, which tests one file name against the built-in patterns and
 * those of the site. A pattern whose only dot is its first character matches as a suffix, and
 * other patterns must equal the whole name. Letter case never matters.
 */
#include "sites/exclusion.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(IsExcluded, BuiltInAndSitePatterns) {
  struct Case {
    const char* name;
    std::vector<std::string> patterns;
    bool excluded;
    const char* why;
  } cases[] = {
      {"README.md", {}, false, "ordinary file"},
      {".GIT", {}, true, "built-in, any case"},
      {"Node_Modules", {}, true, "built-in folder"},
      {"THUMBS.DB", {}, true, "built-in file"},
      {"backup.git", {}, true, ".git acts as a suffix"},
      {"photo.ds_store", {}, true, ".DS_Store acts as a suffix"},
      {"oldThumbs.db", {}, false, "Thumbs.db is an exact name"},
      {"my_notes", {}, false, "_notes is an exact name"},
      {"error.log", {" .LOG "}, true, "trimmed, lower-cased suffix"},
      {"error.log.1", {".log"}, false, "suffix must end the name"},
      {"site.tar.gz", {".tar.gz"}, false, "a second dot makes it an exact name"},
      {".tar.gz", {".tar.gz"}, true, "exact name"},
      {"Cache", {"cache"}, true, "exact name, any case"},
      {"mycache", {"cache"}, false, "no substring match"},
      {"x", {"", "  "}, false, "blank patterns match nothing"},
      {"name.", {"."}, true, "single dot: names ending in a dot"},
      {"a.tmp", {"*.tmp"}, false, "no wildcards"},
      {"\xC3\x84RGER", {"\xC3\x84rger"}, true, "non-ASCII folds"},
      {" .git", {}, true, "leading blank, still ends with .git"},
      {" cache", {"cache"}, false, "the name is not trimmed"},
  };
  // An empty list leaves the built-in patterns alone at work. In the row with " .LOG " the pattern
  // is trimmed and lower-cased to ".log", which ends "error.log" but not "error.log.1".
  for (const auto& c : cases) EXPECT_EQ(is_excluded(c.name, c.patterns), c.excluded) << c.why;
}

}  // namespace
}  // namespace sk
