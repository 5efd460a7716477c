#include "local/local_path.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

struct JoinCase {
  const char* base;
  const char* rel;
  const char* joined;
  const char* why;
};

TEST(SafeLocalJoin, KeepsEveryResultInsideTheSiteFolder) {
  const JoinCase cases[] = {
      {"/srv/demo", "css/site.css", "/srv/demo/css/site.css", "plain pieces"},
      {"/srv/demo", "css\\site.css", "/srv/demo/css/site.css", "backslash separates too"},
      {"/srv/demo/", "css/site.css", "/srv/demo/css/site.css", "no second separator"},
      {"/srv/demo", "", "/srv/demo", "empty rel is the site folder"},
      {"/srv/demo", "/", "/srv/demo", "a lone slash keeps nothing"},
      {"/srv/demo", "../../etc/passwd", "/srv/demo/etc/passwd", ".. never climbs"},
      {"/srv/demo", "..\\..\\x", "/srv/demo/x", ".. with backslashes"},
      {"/srv/demo", "a/../b", "/srv/demo/a/b", ".. is dropped, not applied"},
      {"/srv/demo", "./a//b/.", "/srv/demo/a/b", "empty and . pieces dropped"},
      {"/srv/demo", "C:/Windows/x", "/srv/demo/Windows/x", "drive prefix dropped"},
      {"/srv/demo", "c:evil/x", "/srv/demo/x", "drive-relative piece dropped"},
      {"/srv/demo", "1:x/y", "/srv/demo/1:x/y", "only a letter makes a drive"},
      {"/srv/demo", "/abs/file", "/srv/demo/abs/file", "leading slash does not replace base"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_local_join(c.base, c.rel), c.joined) << c.why;
}

TEST(SafeLocalJoin, NamesTheSiteFolderWhenNoPieceIsKept) {
  for (const char* rel : {"", "/", ".", "..", "\\", "./..//", "C:"})
    EXPECT_TRUE(names_site_folder(rel)) << rel;
  for (const char* rel : {"a", "../a", "C:/a"}) EXPECT_FALSE(names_site_folder(rel)) << rel;
}

TEST(TrimSlashes, RemovesSlashesAtBothEndsOnly) {
  EXPECT_EQ(trim_slashes("//a/b//"), "a/b");
  EXPECT_EQ(trim_slashes("///"), "");
  EXPECT_EQ(trim_slashes("a\\"), "a\\");
}

TEST(CheckSiteFolder, RefusesAFolderThatIsNotAbsolute) {
  EXPECT_TRUE(check_site_folder("/srv/demo").ok());
  for (const char* path : {"", "demo", "./demo", "C:\\Sites\\demo"}) {
    auto st = check_site_folder(path);
    ASSERT_FALSE(st.ok()) << path;
    EXPECT_EQ(st.error(), std::string("Ordner nicht gefunden: ") + path);
  }
}

TEST(CheckNoNul, AnswersTheSystemsInvalidArgumentText) {
  auto st = check_no_nul(std::string("a\0b", 3));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Invalid argument (os error 22)");
  EXPECT_TRUE(check_no_nul("a/b").ok());
}

}  // namespace
}  // namespace sk
