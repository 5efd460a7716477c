// The remote root of a site and the remote path of a rel.
#include "ftp/remote_path.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// Path rules are checked as tables of plain strings, without a server; the last column is printed
// when a row fails. A site's setting and the login folder give its remote root, and a rel is then
// joined below that root. The functions treat ".." differently: the root keeps it as the user
// wrote it, joining drops it, and the test for the root resolves it.
TEST(NormalizeRemoteDir, Table) {
  struct Case {
    const char* login_dir;
    const char* remote_path;
    const char* root;
    const char* why;
  } cases[] = {
      {"/home/u", "/html/", "/html", "trailing slash removed"},
      {"/home/u", "\\html", "/html", "backslash is a slash"},
      {"/home/u", "///", "/", "only slashes is the server root"},
      {"/home/u", "htdocs", "/home/u/htdocs", "relative to the login folder"},
      {"/", "htdocs/", "/htdocs", "relative to the server root"},
      {"/home/u", "", "/home/u", "empty is the login folder"},
      {"/home/u", "  /www  ", "/www", "white space around removed"},
      {"/home/u", "../shared", "/home/u/../shared", "the user's own setting, as written"},
      {"/home/u", "/srv/../www", "/srv/../www", "absolute setting kept as written"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_remote_dir(c.login_dir, c.remote_path), c.root) << c.why;
  }
}

// Dot-dot pieces are removed, not resolved: "a/../b" becomes "/html/a/b", not "/html/b", so the
// result stays at or below the base. Just "/" separates pieces, so "..\x" is an ordinary name.
TEST(JoinRemote, Table) {
  struct Case {
    const char* base;
    const char* rel;
    const char* path;
    const char* why;
  } cases[] = {
      {"/", "a/b/", "/a/b", "slashes at the ends dropped"},
      {"/html", "", "/html", "empty rel is the root itself"},
      {"/html", "/x", "/html/x", "leading slash dropped"},
      {"/html", "a\\b", "/html/a\\b", "a backslash is part of a name, as listed"},
      {"/html", "sub/..\\x", "/html/sub/..\\x", "no piece is \"..\" itself"},
      {"/html", "a//b", "/html/a/b", "empty pieces dropped"},
      {"/html", "./a/./b", "/html/a/b", "dot pieces dropped"},
      {"/html", "../../etc/passwd", "/html/etc/passwd", "dot-dot never climbs out"},
      {"/html", "a/../b", "/html/a/b", "dot-dot inside is dropped too"},
      {"/html", "..", "/html", "only dot-dot is the root"},
      {"/html", "my file.txt", "/html/my file.txt", "blanks are part of the name"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_remote(c.base, c.rel), c.path) << c.why;
}

// Here dot-dot is resolved and a backslash separates as well, unlike in join_remote: "a\.." leaves
// no piece and counts as the root.
TEST(NamesRemoteRoot, Table) {
  struct Case {
    const char* rel;
    bool root;
    const char* why;
  } cases[] = {
      {"", true, "empty is the root"},
      {"/./", true, "slashes and dots only"},
      {"a/..", true, "dot-dot takes back the piece before it"},
      {"a\\..", true, "a backslash may separate on the server"},
      {"../..", true, "dot-dot above the root stays at the root"},
      {"a", false, "a name below the root"},
      {"../a", false, "a name after climbing is still below the root"},
      {"a/b/..", false, "one piece is left"},
  };
  for (const Case& c : cases) EXPECT_EQ(names_remote_root(c.rel), c.root) << c.why;
}

TEST(RemoteChild, NameIsTakenAsItIs) {
  EXPECT_EQ(remote_child("/", "a"), "/a");
  EXPECT_EQ(remote_child("/html", "back\\slash"), "/html/back\\slash");
  // A base that ends in a slash gets no second one, and the blank in front of the name is kept.
  EXPECT_EQ(remote_child("/html/", " lead"), "/html/ lead");
}

}  // namespace
}  // namespace sk
