// The environment every git started by these tests sees: a temporary HOME with its own
// configuration (user name and address, "main" as the first branch), no system configuration
// and English messages. Set once per test program before any test runs, removed after all.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace sk::test {

class GitHome : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "sk-git-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    home_ = templ;
    std::ofstream(home_ / ".gitconfig") << "[user]\n\tname = Stage Tester\n"
                                        << "\temail = tester@example.invalid\n"
                                        << "[init]\n\tdefaultBranch = main\n";
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("LANGUAGE", "C", 1);
    // A temporary folder inside some checkout must still count as outside any repository.
    ::setenv("GIT_CEILING_DIRECTORIES", std::filesystem::temp_directory_path().c_str(), 1);
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_GLOBAL",
                             "GIT_CONFIG_PARAMETERS", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL",
                             "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"})
      ::unsetenv(name);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

 private:
  std::filesystem::path home_;
};

inline ::testing::Environment* const kGitHome = ::testing::AddGlobalTestEnvironment(new GitHome);

}  // namespace sk::test
