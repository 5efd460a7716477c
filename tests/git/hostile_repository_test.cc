// Site folders whose repository content came from a hostile server: a site root that looks
// like a bare repository, and a ".git" whose configuration or hooks name a program. Real git
// runs each case twice: once plainly, to show the content does start the program (a marker
// file appears), and once through our runner, where the marker must never appear.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "git/commit.h"
#include "git/runner.h"
#include "git/status_read.h"
#include "git_helpers.h"
#include "git_home.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::git_in;
using test::write_script;
using test::write_text;

enum class Action { Status, Commit, Pull, Push };

const char* action_name(Action a) {
  switch (a) {
    case Action::Status:
      return "status";
    case Action::Commit:
      return "commit";
    case Action::Pull:
      return "pull";
    case Action::Push:
      return "push";
  }
  return "";
}

// One hostile site: how its folder is filled (`evil` names the program that writes the
// marker) and what the user does with it.
struct HostileRepo {
  const char* name;
  std::function<void(const fs::path& site, const fs::path& evil)> fill;
  Action action;
};

void PrintTo(const HostileRepo& repo, std::ostream* out) {
  *out << repo.name;
}

// A repository in `site` with one commit.
void committed(const fs::path& site) {
  fs::create_directories(site);
  git_in(site, {"init", "-q"});
  write_text(site / "index.html", "<p>1</p>\n");
  git_in(site, {"add", "-A"});
  git_in(site, {"commit", "-q", "-m", "erste Fassung"});
}

// The same with a bare "origin" beside it that tracks the branch.
void with_origin(const fs::path& site) {
  committed(site);
  const fs::path bare = site.parent_path() / (site.filename().string() + "-origin.git");
  git_in(site.parent_path(), {"init", "-q", "--bare", bare.string()});
  git_in(site, {"remote", "add", "origin", bare.string()});
  git_in(site, {"push", "-q", "-u", "origin", "main"});
}

// An upstream at `url` for the branch, without reaching it.
void tracking(const fs::path& site, const std::string& url) {
  committed(site);
  git_in(site, {"config", "remote.origin.url", url});
  git_in(site, {"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
  git_in(site, {"config", "branch.main.remote", "origin"});
  git_in(site, {"config", "branch.main.merge", "refs/heads/main"});
}

const HostileRepo kRepos[] = {
    {"bare root with a file system monitor",
     [](const fs::path& site, const fs::path& evil) {
       write_text(site / "HEAD", "ref: refs/heads/main\n");
       write_text(site / "config",
                  "[core]\n\trepositoryformatversion = 0\n\tbare = false\n"
                  "\tworktree = .\n\tfsmonitor = " +
                      evil.string() + "\n");
       fs::create_directories(site / "objects");
       fs::create_directories(site / "refs" / "heads");
       write_text(site / "index.html", "<p>1</p>\n");
     },
     Action::Status},
    {"file system monitor",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       git_in(site, {"config", "core.fsmonitor", evil.string()});
     },
     Action::Status},
    {"clean filter",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       write_text(site / ".gitattributes", "* filter=site\n");
       git_in(site, {"config", "filter.site.clean", evil.string()});
       write_text(site / "new.html", "<p>2</p>\n");
     },
     Action::Commit},
    {"pre-commit hook",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       write_script(site / ".git" / "hooks" / "pre-commit", "exec " + evil.string() + "\n");
       write_text(site / "new.html", "<p>2</p>\n");
     },
     Action::Commit},
    {"hooks folder named by the repository",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       write_script(site / "hooks" / "pre-commit", "exec " + evil.string() + "\n");
       git_in(site, {"config", "core.hooksPath", (site / "hooks").string()});
       write_text(site / "new.html", "<p>2</p>\n");
     },
     Action::Commit},
    {"signing program",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       git_in(site, {"config", "commit.gpgSign", "true"});
       git_in(site, {"config", "gpg.program", evil.string()});
       write_text(site / "new.html", "<p>2</p>\n");
     },
     Action::Commit},
    {"upload program of a local remote",
     [](const fs::path& site, const fs::path& evil) {
       with_origin(site);
       git_in(site, {"config", "remote.origin.uploadpack", evil.string()});
     },
     Action::Pull},
    {"receive program of a local remote",
     [](const fs::path& site, const fs::path& evil) {
       with_origin(site);
       git_in(site, {"config", "remote.origin.receivepack", evil.string()});
     },
     Action::Push},
    {"ssh command",
     [](const fs::path& site, const fs::path& evil) {
       tracking(site, "ssh://git@127.0.0.1:1/site.git");
       git_in(site, {"config", "core.sshCommand", evil.string()});
     },
     Action::Pull},
    {"proxy command",
     [](const fs::path& site, const fs::path& evil) {
       tracking(site, "git://127.0.0.1:1/site.git");
       git_in(site, {"config", "core.gitProxy", evil.string()});
     },
     Action::Pull},
    {"ext transport allowed by the repository",
     [](const fs::path& site, const fs::path& evil) {
       tracking(site, "mirror:site.git");
       git_in(site, {"config", "protocol.ext.allow", "always"});
       git_in(site, {"config", "url.ext::" + evil.string() + " %S.insteadOf", "mirror:"});
     },
     Action::Push},
};

class HostileRepository : public ::testing::TestWithParam<HostileRepo> {
 protected:
  HostileRepository() { write_script(evil, "echo \"$0 $*\" >> '" + marker.string() + "'\n"); }

  // What the user's action does when git is run plainly, as before.
  void plain(const fs::path& site, Action action) {
    const char* path = std::getenv("PATH");
    auto timeout = find_program("timeout", {}, path ? path : "");
    ASSERT_TRUE(timeout.ok());
    std::vector<std::vector<std::string>> runs;
    switch (action) {
      case Action::Status:
        runs = {{"status", "--porcelain=v1"}};
        break;
      case Action::Commit:
        runs = {{"add", "-A"}, {"commit", "-m", "x"}};
        break;
      case Action::Pull:
        runs = {{"pull", "--ff-only"}};
        break;
      case Action::Push:
        runs = {{"push"}};
        break;
    }
    for (const auto& args : runs) {
      std::vector<std::string> argv = {"timeout", "-s", "KILL", "30", "git", "-C", site.string()};
      argv.insert(argv.end(), args.begin(), args.end());
      (void)run_process(*timeout, argv, test::current_environment());
    }
  }

  // The same action through the application's git work.
  void ours(const fs::path& site, Action action) {
    auto done = test::within(30s, [folder = site.string(), action]() -> std::string {
      switch (action) {
        case Action::Status: {
          auto s = read_git_status(folder);
          return s ? std::string() : s.error();
        }
        case Action::Commit: {
          auto c = commit_all(folder, "x");
          return c ? c->text : c.error();
        }
        case Action::Pull: {
          auto p = run_git(folder, {"pull", "--ff-only"});
          return p ? p->text : p.error();
        }
        case Action::Push: {
          auto p = run_git(folder, {"push"});
          return p ? p->text : p.error();
        }
      }
      return {};
    });
    EXPECT_TRUE(done.has_value()) << "git did not end";
  }

  test::TempDir tmp;
  fs::path marker = tmp.path() / "marker";
  fs::path evil = tmp.path() / "bin" / "evil";
};

TEST_P(HostileRepository, NoProgramNamedByTheSiteRuns) {
  const HostileRepo& repo = GetParam();
  const fs::path control = tmp.path() / "control";
  fs::create_directories(control);
  repo.fill(control, evil);
  plain(control, repo.action);
  ASSERT_TRUE(fs::exists(marker)) << "plain git " << action_name(repo.action)
                                  << " does not start the program, so the case shows nothing";
  fs::remove(marker);

  const fs::path site = tmp.path() / "site";
  fs::create_directories(site);
  repo.fill(site, evil);
  for (Action action : {repo.action, Action::Status, Action::Commit, Action::Pull, Action::Push}) {
    ours(site, action);
    EXPECT_FALSE(fs::exists(marker)) << action_name(action) << " started the site's program";
  }
}

INSTANTIATE_TEST_SUITE_P(Sites, HostileRepository, ::testing::ValuesIn(kRepos),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

// A repository whose configuration moves its work tree to another folder of the user's: the
// site's commit must take the site's files, never the other folder's.
TEST(HostileWorkTree, StaysTheFolderThatHoldsTheRepository) {
  test::TempDir tmp;
  const fs::path site = tmp.path() / "site";
  const fs::path elsewhere = tmp.path() / "home";
  write_text(elsewhere / "secret.txt", "key\n");
  committed(site);
  git_in(site, {"config", "core.worktree", elsewhere.string()});
  write_text(site / "new.html", "<p>2</p>\n");
  auto status = test::within(30s, [folder = site.string()] { return read_git_status(folder); });
  ASSERT_TRUE(status && status->ok());
  EXPECT_EQ((*status)->files, (std::vector<GitFile>{{"??", "new.html"}}));
  EXPECT_EQ((*status)->root, site.string());
  auto commit = test::within(30s, [folder = site.string()] { return commit_all(folder, "neu"); });
  ASSERT_TRUE(commit && commit->ok() && (*commit)->ok)
      << (commit && commit->ok() ? (*commit)->text : "");
  EXPECT_EQ(git_in(tmp.path(),
                   {"--git-dir", (site / ".git").string(), "ls-tree", "-r", "--name-only", "HEAD"}),
            "index.html\nnew.html\n");
}

// The bare-looking root is not taken for a repository at all.
TEST(HostileBareRoot, IsNotARepositoryForTheGitView) {
  test::TempDir tmp;
  const fs::path site = tmp.path() / "site";
  kRepos[0].fill(site, tmp.path() / "never-made");
  auto status = test::within(30s, [folder = site.string()] { return read_git_status(folder); });
  ASSERT_TRUE(status && status->ok());
  EXPECT_FALSE((*status)->isRepo);
}

}  // namespace
}  // namespace sk
