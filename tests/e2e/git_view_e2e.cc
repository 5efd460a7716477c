// The git tab against the real back end and the git program: a plain folder becomes a
// repository from the view, and in a clone whose site folder lies below the top folder the
// changes are listed, one opens in the editor, and "Commit & Push" reaches the origin.
#include <fstream>

#include "e2e/views_session.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
constexpr const char* kSiteId = "8b1e4c2d-6a3f-4d7e-9b0c-5e2f1a7d3c64";

void put(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

class GitViewPage : public ViewsSession {
 protected:
  // A fixed identity and no user configuration, for the test's git runs and the application's.
  std::vector<std::string> git_env() const {
    return {"GIT_CONFIG_NOSYSTEM=1", "GIT_AUTHOR_NAME=Stage Test",
            "GIT_AUTHOR_EMAIL=stage@example.org", "GIT_COMMITTER_NAME=Stage Test",
            "GIT_COMMITTER_EMAIL=stage@example.org"};
  }

  // The test's own git runs, also without the user's configuration.
  std::vector<std::string> test_env() const {
    auto env = git_env();
    env.push_back("HOME=" + home().string());
    return env;
  }

  // Runs git with `args` in `folder`; true when it ended with status 0 within the bound.
  bool git(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", folder.string()});
    ChildProcess run(args, environment_with(test_env()), home() / "logs" / "git.log");
    auto status = run.wait_exit(seconds(30));
    return status && *status == 0;
  }

  std::string git_out(const fs::path& folder, const std::string& args) {
    auto out = home() / "git-out.txt";
    std::vector<std::string> argv = {"sh", "-c", "git -C \"$0\" " + args + " > \"$1\"",
                                     folder.string(), out.string()};
    ChildProcess run(argv, environment_with(test_env()), home() / "logs" / "git.log");
    auto status = run.wait_exit(seconds(30));
    EXPECT_TRUE(status && *status == 0) << args;
    std::ifstream in(out);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  void start_with_site(const fs::path& folder) {
    write_sites(nlohmann::json::array({{{"id", kSiteId},
                                        {"name", "Shop"},
                                        {"localPath", folder.string()},
                                        {"host", "127.0.0.1"},
                                        {"port", 21},
                                        {"user", "stage"},
                                        {"remotePath", "/"},
                                        {"passive", true}}}));
    start_page(nlohmann::json::array(), git_env());
    set_up_master();
    click(".tabs button", "Git");
  }

  std::string text_of(const std::string& selector) {
    auto text = js("return document.querySelector(" + js_text(selector) + ")?.textContent.trim();");
    return text.is_string() ? text.get<std::string>() : "";
  }
  nlohmann::json rows() {
    return js(R"(return [...document.querySelectorAll('.git-view table.files tr')].map((tr) =>
        [...tr.cells].map((c) => c.textContent));)");
  }
  bool disabled(const std::string& selector) {
    return js("return document.querySelector(" + js_text(selector) + ").disabled;") == true;
  }
};

TEST_F(GitViewPage, PlainFolderBecomesARepositoryWithItsFilesListed) {
  const fs::path folder = home() / "plain site";
  put(folder / "index.html", "<h1>Hallo</h1>\n");
  start_with_site(folder);

  when("document.querySelector('.git-view .hint button.init')");
  EXPECT_EQ(text_of(".git-view .hint p"), folder.string() + " is not a Git repository.");
  click(".git-view button.init");
  EXPECT_EQ(last_log("Init OK"), "Init OK");
  when("document.querySelector('.git-view .git-files h3')?.textContent === 'Changes (1)'");
  EXPECT_EQ(rows(), nlohmann::json({{"??", "index.html", "new"}}));
  EXPECT_NE(text_of(".git-view pre.output").find("Initialized empty Git repository"),
            std::string::npos);
  EXPECT_EQ(text_of(".git-view .badge.branch").empty(), false);
  EXPECT_EQ(text_of(".git-view .muted.remote"), "no remote «origin»");
  EXPECT_TRUE(disabled(".git-view button.push"));
  EXPECT_TRUE(fs::is_directory(folder / ".git"));
}

TEST_F(GitViewPage, ChangesBelowTheTopFolderOpenInTheEditorAndCommitAndPushReachTheOrigin) {
  const fs::path origin = home() / "origin.git";
  const fs::path clone = home() / "clone";
  ASSERT_TRUE(git(home(), {"init", "-q", "--bare", "-b", "main", origin.string()}));
  ASSERT_TRUE(git(home(), {"clone", "-q", origin.string(), clone.string()}));
  ASSERT_TRUE(git(clone, {"symbolic-ref", "HEAD", "refs/heads/main"}));
  put(clone / "README.md", "top\n");
  put(clone / "www" / "index.html", "<h1>alt</h1>\n");
  ASSERT_TRUE(git(clone, {"add", "-A"}));
  ASSERT_TRUE(git(clone, {"commit", "-q", "-m", "Start"}));
  ASSERT_TRUE(git(clone, {"push", "-q", "-u", "origin", "main"}));
  put(clone / "www" / "index.html", "<h1>neu</h1>\n");
  put(clone / "www" / "css" / "site.css", "body {}\n");
  put(clone / "README.md", "outside the site folder\n");
  start_with_site(clone / "www");

  when("document.querySelector('.git-view .git-files h3')?.textContent === 'Changes (2)'");
  EXPECT_EQ(text_of(".git-view .badge.branch"), "main");
  EXPECT_EQ(text_of(".git-view .muted.upstream"), "→ origin/main");
  EXPECT_EQ(text_of(".git-view .muted.remote"), origin.string());
  EXPECT_EQ(rows(), nlohmann::json(
                        {{" M", "www/index.html", "modified"}, {"??", "www/css/site.css", "new"}}));
  EXPECT_TRUE(disabled(".git-view button.commit"));

  // A row names the file from the top folder; the editor gets it inside the site folder.
  double_click(".git-view table.files tr", "www/css/site.css");
  when("document.querySelector('.editor-view .etab.active[title=\"css/site.css\"]')");
  click(".tabs button", "Git");

  type(".git-view textarea", "\nNeue Startseite\n\n");
  when("!document.querySelector('.git-view button.commit-push').disabled");
  click(".git-view button.commit-push");
  EXPECT_EQ(last_log("Push OK"), "Push OK");
  when("document.querySelector('.git-view .git-files h3')?.textContent === 'Changes (0)'");
  EXPECT_EQ(text_of(".git-view .git-files .hint"), "No local changes.");
  EXPECT_EQ(js("return document.querySelector('.git-view textarea').value;"), "");
  // The ahead mark goes once the status after the push has arrived.
  when("!document.querySelector('.git-view .badge.ok')");
  EXPECT_EQ(git_out(origin, "log -1 --format=%s main"), "Neue Startseite\n");
  EXPECT_EQ(git_out(origin, "show --name-only --format= main"),
            "www/css/site.css\nwww/index.html\n");
  // The file outside the site folder was not part of the commit.
  EXPECT_EQ(git_out(clone, "status --porcelain"), " M README.md\n");
}

}  // namespace
}  // namespace sk::e2e
