#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git/status.h"

namespace sk {
namespace {

struct HeaderCase {
  const char* why;
  const char* line;
  const char* branch;
  const char* upstream;
  uint32_t ahead;
  uint32_t behind;
};

TEST(ParseGitStatus, BranchHeaderGivesBranchUpstreamAndCounts) {
  const HeaderCase cases[] = {
      {"branch alone", "## main", "main", "", 0, 0},
      {"no commits yet", "## No commits yet on main", "main", "", 0, 0},
      {"the prefix is removed as often as it repeats", "## No commits yet on No commits yet on x",
       "x", "", 0, 0},
      {"upstream, ahead and behind", "## main...origin/main [ahead 2, behind 1]", "main",
       "origin/main", 2, 1},
      {"only ahead leaves behind 0", "## main...origin/main [ahead 3]", "main", "origin/main", 3,
       0},
      {"only behind", "## dev...origin/dev [behind 7]", "dev", "origin/dev", 0, 7},
      {"a gone upstream leaves both counts 0", "## main...origin/main [gone]", "main",
       "origin/main", 0, 0},
      {"upstream without counts", "## main...origin/main", "main", "origin/main", 0, 0},
      {"detached head", "## HEAD (no branch)", "HEAD (no branch)", "", 0, 0},
      {"a count with a plus sign is read", "## a...b [ahead +5]", "a", "b", 5, 0},
      {"a negative count gives 0", "## a...b [ahead -5, behind 2]", "a", "b", 0, 2},
      {"a count with a letter gives 0", "## a...b [ahead 5x]", "a", "b", 0, 0},
      {"nothing after the prefix gives 0", "## a...b [ahead ]", "a", "b", 0, 0},
      {"the largest count", "## a...b [ahead 4294967295]", "a", "b", 4294967295u, 0},
      {"above the largest count gives 0", "## a...b [ahead 4294967296]", "a", "b", 0, 0},
      {"a header with an empty rest", "## ", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    GitStatus s = parse_git_status(c.line);
    EXPECT_EQ(s.branch, c.branch) << c.why;
    EXPECT_EQ(s.upstream, c.upstream) << c.why;
    EXPECT_EQ(s.ahead, c.ahead) << c.why;
    EXPECT_EQ(s.behind, c.behind) << c.why;
    EXPECT_TRUE(s.files.empty()) << c.why;
  }
}

TEST(ParseGitCount, AcceptsAnOptionalPlusAndDigitsOnly) {
  EXPECT_EQ(parse_git_count("12"), 12u);
  EXPECT_EQ(parse_git_count("+12"), 12u);
  EXPECT_EQ(parse_git_count("007"), 7u);
  for (const char* bad : {"", "+", "-", "-1", "++1", "1 ", " 1", "1e3", "99999999999999999999"})
    EXPECT_EQ(parse_git_count(bad), 0u) << '"' << bad << '"';
}

TEST(ParseGitStatus, RecordsKeepTheirCodeAndLoseOuterQuotes) {
  GitStatus s = parse_git_status(
      "## main\n"
      " M index.html\n"
      "?? \"a b.txt\"\n"
      "?? \"q\\\"uote.txt\"\n"
      "A  ümlaut.txt\n"
      "R  old.txt -> new.txt\n"
      "D  \"\"\"x\"\"\n");
  const std::vector<GitFile> expected = {
      {" M", "index.html"},
      {"??", "a b.txt"},
      {"??", "q\\\"uote.txt"},  // escapes inside stay as git wrote them
      {"A ", "ümlaut.txt"},
      {"R ", "old.txt -> new.txt"},
      {"D ", "x"},
  };
  EXPECT_EQ(s.files, expected);
  EXPECT_EQ(s.branch, "main");
}

TEST(ParseGitStatus, ShortLinesAddNothingAndLineEndsAreCut) {
  GitStatus s = parse_git_status("## main\r\nx\n??\nab \n\nM  a\r\n?? last");
  const std::vector<GitFile> expected = {{"M ", "a"}, {"??", "last"}};
  EXPECT_EQ(s.files, expected);
  EXPECT_EQ(s.branch, "main");
}

TEST(ParseGitStatus, AWarningLineCountsAsARecord) {
  GitStatus s = parse_git_status("## main\nwarning: could not open directory 'x/'");
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(s.files[0].code, "wa");
  EXPECT_EQ(s.files[0].path, "ning: could not open directory 'x/'");
}

TEST(ParseGitStatus, ALineThatWouldSplitACharacterIsNotARecord) {
  // "ü" takes bytes 2 and 3, "é" bytes 3 and 4: neither line can be cut there as text.
  GitStatus s = parse_git_status("aü rest\nabé rest\nab ü ok\n");
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(s.files[0].code, "ab");
  EXPECT_EQ(s.files[0].path, "ü ok");
}

TEST(ParseGitStatus, CleanTreeHasNoFiles) {
  GitStatus s = parse_git_status("## main...origin/main");
  EXPECT_TRUE(s.isRepo);
  EXPECT_TRUE(s.files.empty());
  EXPECT_EQ(s.upstream, "origin/main");
}

TEST(GitStatusJson, KeysComeInTheirOrder) {
  GitStatus s;
  s.isRepo = true;
  s.root = "/home/u/site";
  s.branch = "main";
  s.upstream = "origin/main";
  s.ahead = 2;
  s.behind = 1;
  s.remoteUrl = "https://u:***@h/r.git";
  s.files = {{"??", "a \"b\".txt"}, {" M", "ü"}};
  EXPECT_EQ(git_status_json(s),
            R"({"isRepo":true,"root":"/home/u/site","branch":"main","upstream":"origin/main",)"
            R"("ahead":2,"behind":1,"remoteUrl":"https://u:***@h/r.git","files":[)"
            R"({"code":"??","path":"a \"b\".txt"},{"code":" M","path":"ü"}]})");
  EXPECT_EQ(git_status_json(GitStatus{}),
            R"({"isRepo":false,"root":"","branch":"","upstream":"","ahead":0,"behind":0,)"
            R"("remoteUrl":"","files":[]})");
}

}  // namespace
}  // namespace sk
