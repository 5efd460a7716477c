#include "git/status_read.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "core/file_write.h"
#include "fixtures/temp_dir.h"
#include "git_helpers.h"

namespace sk {
namespace {

using namespace std::chrono_literals;

// read_git_status against a stand-in git on PATH whose answer to each subcommand the test
// scripts; the stand-in notes every subcommand it is asked for. The runner's own listing of
// the folder's settings before each call is answered with nothing and not noted.
class ReadGitStatus : public ::testing::Test {
 protected:
  ReadGitStatus() : saved_path(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", (tmp.path() / "bin").c_str(), 1);
  }
  ~ReadGitStatus() override { ::setenv("PATH", saved_path.c_str(), 1); }

  // `cases` is the body of a shell case over the subcommand (after the -C and -c options).
  GitStatus read(const std::string& cases) {
    test::write_script(tmp.path() / "bin" / "git",
                       "while [ \"$1\" = -C ] || [ \"$1\" = -c ]; do shift 2; done\n"
                       "[ \"$1\" = config ] && exit 0\n"
                       "echo \"$1\" >> '" +
                           calls_file().string() + "'\ncase \"$1\" in\n" + cases + "\nesac\n");
    auto r = test::within(30s, [] { return read_git_status("/srv/site"); });
    if (!r) return {};
    EXPECT_TRUE(r->ok()) << r->error();
    return r->ok() ? r->value() : GitStatus{};
  }
  std::filesystem::path calls_file() const { return tmp.path() / "calls"; }
  std::string calls() const { return read_file(calls_file()).value(); }

  test::TempDir tmp;
  std::string saved_path;
};

TEST_F(ReadGitStatus, OutsideARepositoryNothingElseIsAsked) {
  GitStatus s = read("rev-parse) echo 'fatal: not a git repository' >&2; exit 128;;");
  EXPECT_EQ(s, GitStatus{});
  EXPECT_EQ(calls(), "rev-parse\n");
}

TEST_F(ReadGitStatus, AFailingStatusRunKeepsRootAndRemote) {
  GitStatus s = read(
      "rev-parse) echo /srv/site;;\n"
      "remote) echo 'https://deploy:hunter2@git.example/site.git';;\n"
      "status) echo '## main...origin/main [ahead 1]'; echo 'fatal: index broken' >&2; exit 128;;");
  GitStatus expected;
  expected.isRepo = true;
  expected.root = "/srv/site";
  expected.remoteUrl = "https://deploy:***@git.example/site.git";
  EXPECT_EQ(s, expected);
  EXPECT_EQ(calls(), "rev-parse\nremote\nstatus\n");
}

TEST_F(ReadGitStatus, WithoutOriginTheUrlIsEmptyAndAWarningIsReadLikeAnyLine) {
  GitStatus s = read(
      "rev-parse) echo /srv/site;;\n"
      "remote) echo \"error: No such remote 'origin'\" >&2; exit 2;;\n"
      "status) printf '## main\\n?? a.txt\\n'; echo \"warning: could not open 'x/'\" >&2;;");
  EXPECT_TRUE(s.isRepo);
  EXPECT_EQ(s.remoteUrl, "");
  EXPECT_EQ(s.branch, "main");
  const std::vector<GitFile> expected = {{"??", "a.txt"}, {"wa", "ning: could not open 'x/'"}};
  EXPECT_EQ(s.files, expected);
}

}  // namespace
}  // namespace sk
