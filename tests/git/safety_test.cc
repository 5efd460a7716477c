#include "git/safety.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sk {
namespace {

using namespace std::string_literals;
using Overrides = std::vector<GitOverride>;

TEST(GitSettings, TheListingIsReadWithScopesAndValuelessKeys) {
  const std::string listing =
      "global\0user.name\nStage Tester\0"
      "local\0filter.x.clean\ntouch m\nmore\0"
      "local\0core.bare\0"
      "command\0core.quotepath\noff\0"
      "local\0cut.short\nno end"s;
  const std::vector<GitSetting> settings = parse_git_settings(listing);
  ASSERT_EQ(settings.size(), 4u);
  EXPECT_EQ(settings[0].scope, "global");
  EXPECT_EQ(settings[0].value, "Stage Tester");
  EXPECT_EQ(settings[1].key, "filter.x.clean");
  EXPECT_EQ(settings[1].value, "touch m\nmore") << "a value may hold line breaks";
  EXPECT_EQ(settings[2].key, "core.bare");
  EXPECT_EQ(settings[2].value, "");
  EXPECT_EQ(settings[3].scope, "command");
}

TEST(RepositoryOverrides, EveryProgramTheRepositoryNamesIsTakenBack) {
  struct {
    const char* why;
    std::vector<GitSetting> settings;
    Overrides expected;
  } cases[] = {
      {"a clean filter runs nothing",
       {{"local", "filter.Evil.clean", "touch m"}},
       {{"filter.Evil.clean", ""}}},
      {"the user's own filter of that name is kept",
       {{"global", "filter.lfs.clean", "git-lfs clean"}, {"local", "filter.lfs.clean", "x"}},
       {{"filter.lfs.clean", "git-lfs clean"}}},
      {"the ssh command falls back to ssh",
       {{"local", "core.sshCommand", "sh -c x"}},
       {{"core.sshCommand", "ssh"}}},
      {"a subsection may hold any character",
       {{"local", "filter.a=b.smudge", "x"}},
       {{"filter.a=b.smudge", ""}}},
      {"signing from the repository is turned off, its programs are the formats' own",
       {{"local", "commit.gpgsign", "true"},
        {"local", "gpg.program", "x"},
        {"local", "gpg.x509.program", "x"},
        {"worktree", "gpg.ssh.program", "x"}},
       {{"commit.gpgsign", "false"},
        {"gpg.program", "gpg"},
        {"gpg.x509.program", "gpgsm"},
        {"gpg.ssh.program", "ssh-keygen"}}},
      {"pagers, editors and diff programs",
       {{"local", "pager.status", "x"},
        {"local", "core.editor", "x"},
        {"local", "diff.external", "x"},
        {"local", "diff.bin.textconv", "x"},
        {"local", "core.askpass", "x"}},
       {{"pager.status", "false"},
        {"core.editor", "true"},
        {"diff.external", ""},
        {"diff.bin.textconv", ""},
        {"core.askpass", ""}}},
      {"a key set twice is taken back once",
       {{"local", "core.pager", "x"}, {"local", "core.pager", "y"}},
       {{"core.pager", "cat"}}},
      {"the helper list is emptied and the user's helpers come again in order",
       {{"system", "credential.helper", "cache"},
        {"local", "credential.https://evil.example.helper", "!x"},
        {"global", "credential.https://git.example.helper", "store"}},
       {{"credential.helper", ""},
        {"credential.helper", "cache"},
        {"credential.https://git.example.helper", "store"}}},
      {"settings of the user's own files alone change nothing",
       {{"global", "core.sshCommand", "ssh -i key"}, {"system", "credential.helper", "cache"}},
       {}},
      {"settings that name no program stay",
       {{"local", "remote.origin.url", "/srv/x.git"}, {"local", "core.bare", "false"}},
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(repository_overrides(c.settings), c.expected) << c.why;
}

TEST(TransportPrograms, AreGitsOwnWhenTheRepositoryNamesOthers) {
  using Args = std::vector<std::string>;
  const std::vector<GitSetting> named = {{"local", "remote.origin.uploadpack", "x"},
                                         {"local", "remote.a=b.receivepack", "x"}};
  EXPECT_EQ(with_transport_programs({"pull", "--ff-only"}, named),
            (Args{"pull", "--upload-pack=git-upload-pack", "--ff-only"}));
  EXPECT_EQ(with_transport_programs({"push"}, named),
            (Args{"push", "--receive-pack=git-receive-pack"}));
  EXPECT_EQ(with_transport_programs({"status"}, named), (Args{"status"}));
  EXPECT_EQ(with_transport_programs({"pull"}, {{"global", "remote.origin.uploadpack", "x"}}),
            (Args{"pull"}))
      << "the user's own setting stays";
}

TEST(RepositoryOverrides, OnlyTheRepositorysProxyCommandCounts) {
  EXPECT_TRUE(repository_names_proxy({{"local", "core.gitProxy", "x"}}));
  EXPECT_FALSE(repository_names_proxy({{"global", "core.gitproxy", "corp-proxy"}}));
}

TEST(GitChildEnvironment, NoneOfOurSettingsAndNoRepositoryRedirectReachGit) {
  const std::vector<std::string> inherited = {
      "PATH=/usr/bin",
      "HOME=/home/u",
      "STAGEKEEPER_RESET_TOKEN=secret",
      "STAGEKEEPER_SERVICE_URL=https://x",
      "GIT_DIR=/elsewhere/.git",
      "GIT_WORK_TREE=/elsewhere",
      "GIT_CONFIG_PARAMETERS='core.fsmonitor'='x'",
      "GIT_CONFIG_COUNT=1",
      "GIT_CONFIG_KEY_0=core.fsmonitor",
      "GIT_ALLOW_PROTOCOL=ext",
      "GIT_TERMINAL_PROMPT=1",
      "GIT_SSH_COMMAND=ssh -i key",
      "GIT_CONFIG_GLOBAL=/home/u/.gitconfig-work",
      "GIT_AUTHOR_NAME=Stage Tester",
  };
  EXPECT_EQ(git_child_environment(inherited, {{"filter.x.clean", ""}, {"a.b", "c=d"}}, false),
            (std::vector<std::string>{
                "PATH=/usr/bin", "HOME=/home/u", "GIT_SSH_COMMAND=ssh -i key",
                "GIT_CONFIG_GLOBAL=/home/u/.gitconfig-work", "GIT_AUTHOR_NAME=Stage Tester",
                "GIT_TERMINAL_PROMPT=0", "GIT_CONFIG_COUNT=2", "GIT_CONFIG_KEY_0=filter.x.clean",
                "GIT_CONFIG_VALUE_0=", "GIT_CONFIG_KEY_1=a.b", "GIT_CONFIG_VALUE_1=c=d"}));
  EXPECT_EQ(
      git_child_environment({"PATH=/usr/bin"}, {}, true),
      (std::vector<std::string>{"PATH=/usr/bin", "GIT_TERMINAL_PROMPT=0", "GIT_PROXY_COMMAND="}));
  EXPECT_EQ(git_child_environment({"GIT_PROXY_COMMAND=corp"}, {}, true),
            (std::vector<std::string>{"GIT_PROXY_COMMAND=corp", "GIT_TERMINAL_PROMPT=0"}));
}

}  // namespace
}  // namespace sk
