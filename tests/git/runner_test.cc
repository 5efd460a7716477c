#include "git/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/os_error.h"
#include "fixtures/temp_dir.h"
#include "git_helpers.h"
#include "git_home.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::within;
using test::write_script;

TEST(GitOutcome, ExitCodeDecidesWhichStreamsMakeTheText) {
  struct {
    const char* why;
    int exit_code;
    const char* out;
    const char* err;
    bool ok;
    const char* text;
  } cases[] = {
      {"output alone, trimmed", 0, "  done\n", "", true, "done"},
      {"success reported only on the error stream", 0, "", "To origin\n  a..b  main\n", true,
       "To origin\n  a..b  main"},
      {"output then error with nothing between", 0, "last line", "first error\n", true,
       "last linefirst error"},
      {"only white space is the empty text", 0, " \n\t", "\r\n", true, ""},
      {"no-break spaces count as white space", 0, "\u00A0x\u00A0", "", true, "x"},
      {"a failure prefers the error stream", 1, "out", "  err\n", false, "err"},
      {"a failure with only output", 1, "nothing to commit\n", " \n", false, "nothing to commit"},
      {"a failure without any text", 128, "", "", false, ""},
      {"a failure with only white space", 2, " ", "\n", false, ""},
  };
  for (const auto& c : cases) {
    GitOutcome o = git_outcome(c.exit_code, c.out, c.err);
    EXPECT_EQ(o.ok, c.ok) << c.why;
    EXPECT_EQ(o.text, c.text) << c.why;
  }
}

class GitRunner : public ::testing::Test {
 protected:
  // Runs the stand-in "git" whose shell body is `body`, bounded.
  GitOutcome run(const std::string& body, std::vector<std::string> args = {"status"}) {
    write_script(program, body);
    // Copies only: a run that overstays its bound must not reach into the ended test.
    auto r = within(30s, [program = program, folder = tmp.path().string(), args] {
      return run_git_at(program, folder, args);
    });
    if (!r) return {};
    EXPECT_TRUE(r->ok()) << r->error();
    return r->ok() ? r->value() : GitOutcome{};
  }

  test::TempDir tmp;
  std::filesystem::path program = tmp.path() / "bin" / "git";
};

TEST_F(GitRunner, EveryArgumentArrivesAsItWasGiven) {
  const std::string message = "Titel \"zitiert\"\n\nC:\\pfad\\ und Ende\\\\";
  GitOutcome o = run(R"(for a in "$@"; do printf '%s\0' "$a"; done)",
                     {"commit", "-m", message, "", "\t", "a b"});
  ASSERT_TRUE(o.ok);
  using namespace std::string_literals;
  EXPECT_EQ(o.text, "-C\0"s + tmp.path().string() +
                        "\0-c\0core.quotepath=off"
                        "\0-c\0safe.bareRepository=explicit\0-c\0core.fsmonitor=false"
                        "\0-c\0core.hooksPath=/dev/null\0-c\0protocol.ext.allow=never"
                        "\0-c\0submodule.recurse=false\0-c\0fetch.recurseSubmodules=false"
                        "\0-c\0push.recurseSubmodules=no\0commit\0-m\0"s +
                        message + "\0\0\t\0a b\0"s);
}

TEST_F(GitRunner, BothStreamsAreDrainedTogether) {
  // A megabyte on each stream, interleaved: reading one to its end first would block git.
  GitOutcome o = run(R"(i=0; while [ $i -lt 200 ]; do
    printf '%05000d' 1; printf '%05000d' 2 >&2; i=$((i+1)); done)");
  ASSERT_TRUE(o.ok);
  ASSERT_EQ(o.text.size(), 2'000'000u);
  EXPECT_EQ(o.text.substr(995'000, 5'000), std::string(4'999, '0') + "1");
  EXPECT_EQ(o.text.substr(1'000'000, 5'000), std::string(4'999, '0') + "2");
}

TEST_F(GitRunner, InvalidBytesBecomeReplacementCharacters) {
  GitOutcome o = run(R"(printf 'caf\351.txt\n'; printf '\377' >&2)");
  EXPECT_EQ(o.text, "caf\uFFFD.txt\n\uFFFD");
}

TEST_F(GitRunner, ExitCodeOtherThanZeroIsAnError) {
  GitOutcome o = run("printf 'only output'; exit 3");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.text, "only output");
  GitOutcome killed = run("printf 'x' >&2; kill -9 $$");
  EXPECT_FALSE(killed.ok);
  EXPECT_EQ(killed.text, "x");
}

TEST_F(GitRunner, GitCannotAskAnything) {
  // An inheritable descriptor of ours that the child must not see.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  ::setenv("GIT_TERMINAL_PROMPT", "1", 1);
  GitOutcome o =
      run("read -r line; echo \"stdin=$?\"\n"
          "read -r pid comm state ppid pgrp sid tty rest < /proc/$$/stat\n"
          "[ \"$pid\" = \"$sid\" ] && echo own-session\n"
          "echo \"tty=$tty\"\n"
          "echo \"prompt=$GIT_TERMINAL_PROMPT\"\n"
          "env | grep -c '^GIT_TERMINAL_PROMPT='\n"
          "[ -e /proc/$$/fd/" +
          std::to_string(leaked) +
          " ] && echo leaked\n"
          "exit 0\n");
  ::unsetenv("GIT_TERMINAL_PROMPT");
  ::close(leaked);
  EXPECT_EQ(o.text, "stdin=1\nown-session\ntty=0\nprompt=0\n1");
}

TEST_F(GitRunner, NeitherOurSettingsNorARepositoryRedirectReachGit) {
  ::setenv("STAGEKEEPER_RESET_TOKEN", "reset-token", 1);
  ::setenv("GIT_DIR", (tmp.path() / "elsewhere").c_str(), 1);
  ::setenv("GIT_CONFIG_PARAMETERS", "'core.fsmonitor'='x'", 1);
  GitOutcome o =
      run("env | grep -E '^(STAGEKEEPER_|GIT_DIR|GIT_CONFIG_PARAMETERS)' | sort\n"
          "echo end\n");
  ::unsetenv("STAGEKEEPER_RESET_TOKEN");
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_CONFIG_PARAMETERS");
  EXPECT_EQ(o.text, "end");
}

TEST_F(GitRunner, AProgramThatCannotStartIsNotExecutable) {
  test::write_text(program, "no interpreter line");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  auto r = run_git_at(program, tmp.path().string(), {"status"});
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->text, "git nicht ausführbar: " + os_error_text(ENOEXEC));

  auto missing = run_git_at(tmp.path() / "none", tmp.path().string(), {"status"});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->text, "git nicht ausführbar: " + os_error_text(ENOENT));
}

TEST_F(GitRunner, ANulCharacterIsNeverPassed) {
  using namespace std::string_literals;
  GitOutcome o = run("echo ran", {"commit", "-m", "a\0b"s});
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.text, "git nicht ausführbar: Invalid argument (os error 22)");
}

TEST_F(GitRunner, NoGitOnThePathIsProgramNotFound) {
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", tmp.path().c_str(), 1);
  auto r = run_git(tmp.path().string(), {"status"});
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->text, "git nicht ausführbar: program not found");
}

TEST_F(GitRunner, TheRealGitRunsInTheGivenFolder) {
  test::git_in(tmp.path(), {"init", "-q"});
  auto r = within(30s, [folder = tmp.path().string()] {
    return run_git(folder, {"rev-parse", "--show-toplevel"});
  });
  ASSERT_TRUE(r && r->ok());
  EXPECT_TRUE((*r)->ok);
  EXPECT_EQ((*r)->text, std::filesystem::canonical(tmp.path()).string());
}

}  // namespace
}  // namespace sk
