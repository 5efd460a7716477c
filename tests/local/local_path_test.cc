/*
 * Pins down how a relative path is joined to a site folder so that the result stays inside it.
 * safe_local_join leaves out the pieces that could climb and always gives a path, while
 * exact_local_join refuses such input instead of changing it. The remaining tests cover the checks
 * on the site folder and on NUL characters. The paths are only text here; no test creates them.
 */
#include "local/local_path.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// One row of a table test: rel joined to base must give joined, and why is printed when it does
// not.
struct JoinCase {
  const char* base;
  const char* rel;
  const char* joined;
  const char* why;
};

TEST(SafeLocalJoin, KeepsEveryResultInsideTheSiteFolder) {
  // The operator / of std::filesystem would not do here: an absolute right side replaces the base,
  // and ".." pieces stay in the result.
  const JoinCase cases[] = {
      {"/srv/demo", "css/site.css", "/srv/demo/css/site.css", "plain pieces"},
      {"/srv/demo", "css\\site.css", "/srv/demo/css\\site.css", "a backslash is part of a name"},
      {"/srv/demo/", "css/site.css", "/srv/demo/css/site.css", "no second separator"},
      {"/srv/demo", "", "/srv/demo", "empty rel is the site folder"},
      {"/srv/demo", "/", "/srv/demo", "a lone slash keeps nothing"},
      {"/srv/demo", "../../etc/passwd", "/srv/demo/etc/passwd", ".. never climbs"},
      {"/srv/demo", "..\\..\\x", "/srv/demo/..\\..\\x", "backslashes make no .. pieces"},
      {"/srv/demo", "a/../b", "/srv/demo/a/b", ".. is dropped, not applied"},
      {"/srv/demo", "./a//b/.", "/srv/demo/a/b", "empty and . pieces dropped"},
      {"/srv/demo", "C:/Windows/x", "/srv/demo/C:/Windows/x", "C: is a name, not a drive"},
      {"/srv/demo", "c:evil/x", "/srv/demo/c:evil/x", "a colon is part of a name"},
      {"/srv/demo", "a/../../b\\..", "/srv/demo/a/b\\..", "only whole .. pieces drop"},
      {"/srv/demo", "1:x/y", "/srv/demo/1:x/y", "only a letter makes a drive"},
      {"/srv/demo", "/abs/file", "/srv/demo/abs/file", "leading slash does not replace base"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_local_join(c.base, c.rel), c.joined) << c.why;
}

TEST(SafeLocalJoin, NamesTheSiteFolderWhenNoPieceIsKept) {
  // Nothing is left of these after dropping: "./..//" splits into ".", ".." and empty pieces.
  for (const char* rel : {"", "/", ".", "..", "./..//"}) EXPECT_TRUE(names_site_folder(rel)) << rel;
  // One kept piece is enough to name something else: "../a" loses the ".." but keeps "a".
  for (const char* rel : {"a", "../a", "C:/a", "\\", "C:"})
    EXPECT_FALSE(names_site_folder(rel)) << rel;
}

TEST(ExactLocalJoin, LandsUnderExactlyItsOwnPathOrNowhere) {
  using namespace std::string_literals;
  // Only slashes at the two ends are forgiven; every other character must come out as it went in.
  const JoinCase lands[] = {
      {"/srv/demo", "a\\b", "/srv/demo/a\\b", "a backslash stays in the name"},
      {"/srv/demo", "C:", "/srv/demo/C:", "a drive-like piece is a name"},
      {"/srv/demo", "C:\\x/..\\y", "/srv/demo/C:\\x/..\\y", "no piece is \"..\" itself"},
      {"/srv/demo", "/sub/a.txt/", "/srv/demo/sub/a.txt", "slashes at the ends are not pieces"},
      {"/srv/demo", "...", "/srv/demo/...", "three dots are a name"},
  };
  for (const auto& c : lands) {
    auto joined = exact_local_join(c.base, c.rel);
    ASSERT_TRUE(joined.ok()) << c.why;
    EXPECT_EQ(*joined, c.joined) << c.why;
  }
  // The s suffix keeps the full length, so the last text really holds three characters. A plain
  // literal would end at the NUL and test just "a".
  for (const std::string& rel :
       {""s, "/"s, "."s, ".."s, "a/.."s, "../a"s, "a//b"s, "a/./b"s, "a\0b"s}) {
    auto joined = exact_local_join("/srv/demo", rel);
    ASSERT_FALSE(joined.ok()) << rel;
    EXPECT_EQ(joined.error(), "Invalid argument (os error 22)");
  }
  // The empty text passes this check although exact_local_join refuses it above.
  EXPECT_TRUE(is_exact_rel("")) << "the site folder itself, for checks";
  EXPECT_FALSE(is_exact_rel("a/../b"));
}

TEST(CheckSiteFolder, RefusesAFolderThatIsNotAbsolute) {
  EXPECT_TRUE(check_site_folder("/srv/demo").ok());
  // Absolute means a leading slash, so the drive path counts as relative.
  for (const char* path : {"", "demo", "./demo", "C:\\Sites\\demo"}) {
    auto st = check_site_folder(path);
    ASSERT_FALSE(st.ok()) << path;
    EXPECT_EQ(st.error(), std::string("Ordner nicht gefunden: ") + path);
  }
}

TEST(CheckNoNul, AnswersTheSystemsInvalidArgumentText) {
  // The length is given because the constructor would otherwise stop at the NUL.
  auto st = check_no_nul(std::string("a\0b", 3));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Invalid argument (os error 22)");
  EXPECT_TRUE(check_no_nul("a/b").ok());
}

TEST(CheckNoNul, AListFailsOnAnyOfItsTexts) {
  EXPECT_TRUE(check_no_nul_in({}).ok());
  EXPECT_TRUE(check_no_nul_in({"a", "b/c"}).ok());
  // The NUL is the last character of the last text, so a check that stops early would miss it.
  auto st = check_no_nul_in({"a", "b", std::string("c\0", 2)});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Invalid argument (os error 22)");
}

}  // namespace
}  // namespace sk
