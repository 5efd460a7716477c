#include "app/git_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json_reader.h"
#include "fixtures/command_harness.h"
#include "fixtures/temp_dir.h"
#include "git_helpers.h"
#include "git_home.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::git_in;
using test::write_text;

constexpr const char* kNotARepo =
    R"({"isRepo":false,"root":"","branch":"","upstream":"","ahead":0,"behind":0,)"
    R"("remoteUrl":"","files":[]})";

class GitCommands : public ::testing::Test {
 protected:
  GitCommands() { fs::create_directories(site_dir); }

  // A site whose local folder is `local_path`; answers its id.
  std::string add_site(const std::string& local_path) {
    Site site;
    site.id = "site-" + std::to_string(++sites_made);
    site.name = site.id;
    site.localPath = local_path;
    MutexLock lock(h.state().sites->lock);
    h.state().sites->sites.push_back(site);
    return site.id;
  }

  // The arguments of a command on the site `id`, with the commit message when given.
  static std::string args(const std::string& id, const char* message) {
    nlohmann::json more = nlohmann::json::object();
    if (message) more["message"] = message;
    return test::site_args(id, more);
  }
  Result<std::string> call(const std::string& command, const std::string& id,
                           const char* message = nullptr) {
    return h.call(command, args(id, message));
  }
  // The answer of a command that must succeed, as text (status as its JSON text).
  std::string ok(const std::string& command, const char* message = nullptr) {
    const std::string answer = h.ok(command, args(site, message));
    if (answer.empty() || command == "git_status") return answer;
    auto text = parse_json(answer);
    return text && text->is_string() ? text->get<std::string>() : "not a text: " + answer;
  }
  std::string err(const std::string& command, const char* message = nullptr) {
    return h.err(command, args(site, message));
  }
  nlohmann::json status() { return *parse_json(ok("git_status")); }
  std::vector<std::pair<std::string, std::string>> files() {
    std::vector<std::pair<std::string, std::string>> out;
    const auto s = status();
    for (const auto& f : s["files"]) out.emplace_back(f["code"], f["path"]);
    return out;
  }
  // A repository in the site folder with one commit.
  void committed_site() {
    ok("git_init");
    write_text(site_dir / "index.html", "<p>1</p>\n");
    ok("git_commit", "erste Fassung");
  }
  // A bare repository as "origin" of the site, with the site's branch pushed and tracked.
  fs::path with_origin() {
    fs::path bare = tmp.path() / "origin.git";
    git_in(tmp.path(), {"init", "-q", "--bare", bare.string()});
    git_in(site_dir, {"remote", "add", "origin", bare.string()});
    git_in(site_dir, {"push", "-q", "-u", "origin", "main"});
    return bare;
  }
  // A second clone of `bare` with one more commit pushed from it.
  void push_from_other_clone(const fs::path& bare, const std::string& file) {
    fs::path other = tmp.path() / "other";
    if (!fs::exists(other)) git_in(tmp.path(), {"clone", "-q", bare.string(), other.string()});
    git_in(other, {"pull", "-q", "--ff-only"});
    write_text(other / file, file + "\n");
    git_in(other, {"add", "-A"});
    git_in(other, {"commit", "-q", "-m", "von anderswo: " + file});
    git_in(other, {"push", "-q"});
  }

  test::CommandHarness h;
  test::TempDir tmp;
  fs::path site_dir = tmp.path() / "Site mit Ümlaut";
  int sites_made = 0;
  std::string site = add_site(site_dir.string());
};

TEST_F(GitCommands, AFolderOutsideAnyRepositoryIsNotARepository) {
  EXPECT_EQ(ok("git_status"), kNotARepo);
  site = add_site((tmp.path() / "missing").string());
  EXPECT_EQ(ok("git_status"), kNotARepo);
}

TEST_F(GitCommands, InitThenEveryUntrackedFileIsListedOnItsOwn) {
  EXPECT_EQ(ok("git_init").rfind("Initialized empty Git repository in ", 0), 0u);
  write_text(site_dir / "a b.txt", "x");
  write_text(site_dir / "ümlaut.txt", "x");
  write_text(site_dir / "sub" / "dir" / "x.txt", "x");
  write_text(site_dir / "caf\xE9.txt", "x");  // a Latin-1 name, not valid UTF-8
  auto s = status();
  EXPECT_EQ(s["isRepo"], true);
  EXPECT_EQ(s["root"], fs::canonical(site_dir).string());
  EXPECT_EQ(s["branch"], "main");
  EXPECT_EQ(s["upstream"], "");
  EXPECT_EQ(s["remoteUrl"], "");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"??", "a b.txt"}, {"??", "caf\uFFFD.txt"}, {"??", "sub/dir/x.txt"}, {"??", "ümlaut.txt"}};
  EXPECT_EQ(files(), expected);
}

TEST_F(GitCommands, StatusOfASubfolderListsOnlyItsFilesRelativeToTheTop) {
  git_in(site_dir, {"init", "-q"});
  write_text(site_dir / "outside.txt", "x");
  write_text(site_dir / "www" / "in.txt", "x");
  site = add_site((site_dir / "www").string());
  auto s = status();
  EXPECT_EQ(s["root"], fs::canonical(site_dir).string());
  ASSERT_EQ(s["files"].size(), 1u);
  EXPECT_EQ(s["files"][0]["path"], "www/in.txt");
}

// git names its top folder with links resolved; a site folder reached through a link still
// finds itself below the top folder it is given, or gets git's own name for it.
TEST_F(GitCommands, ASiteFolderReachedThroughALinkIsNamedBelowTheTopFolder) {
  git_in(site_dir, {"init", "-q"});
  write_text(site_dir / "www" / "in.txt", "x");
  const fs::path to_repo = tmp.path() / "link-to-repo";
  const fs::path to_www = tmp.path() / "link-to-www";
  fs::create_directory_symlink(site_dir, to_repo);
  fs::create_directory_symlink(site_dir / "www", to_www);

  site = add_site((to_repo / "www").string() + "/");
  auto s = status();
  EXPECT_EQ(s["root"], to_repo.string());
  ASSERT_EQ(s["files"].size(), 1u);
  EXPECT_EQ(s["files"][0]["path"], "www/in.txt");

  site = add_site(to_repo.string());
  EXPECT_EQ(status()["root"], to_repo.string());

  // No ancestor of the link leads to the top folder: git's name stays.
  site = add_site(to_www.string());
  EXPECT_EQ(status()["root"], fs::canonical(site_dir).string());
}

TEST_F(GitCommands, CommitStagesEverythingAndKeepsTheInnerMessage) {
  ok("git_init");
  // The add step warns about the line ends; only the commit's own report is the answer.
  git_in(site_dir, {"config", "core.autocrlf", "input"});
  write_text(site_dir / "index.html", "<p>1</p>\r\n");
  write_text(site_dir / "css" / "site.css", "p {}\n");
  const std::string answer =
      ok("git_commit", "\n \n  Erste Fassung\n\nmit \"Zitat\" und C:\\pfad\\\\  \n\t\n");
  EXPECT_EQ(answer.rfind("[main (root-commit) ", 0), 0u) << answer;
  EXPECT_EQ(answer.find("CRLF"), std::string::npos) << answer;
  EXPECT_EQ(git_in(site_dir, {"log", "-1", "--format=%B"}),
            "Erste Fassung\n\nmit \"Zitat\" und C:\\pfad\\\\\n\n");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(git_in(site_dir, {"ls-files"}), "css/site.css\nindex.html\n");
}

TEST_F(GitCommands, CommitAlsoStagesDeletions) {
  committed_site();
  fs::remove(site_dir / "index.html");
  ok("git_commit", "weg damit");
  EXPECT_EQ(git_in(site_dir, {"ls-files"}), "");
}

TEST_F(GitCommands, ABlankMessageIsRefusedAndNothingIsStaged) {
  ok("git_init");
  write_text(site_dir / "a.txt", "x");
  EXPECT_EQ(err("git_commit", " \n\t\n "), "Commit-Nachricht fehlt");
  const std::vector<std::pair<std::string, std::string>> untracked = {{"??", "a.txt"}};
  EXPECT_EQ(files(), untracked);
}

TEST_F(GitCommands, GitsOwnRefusalsAreTheErrors) {
  // Outside a repository the add step fails and its report is the answer.
  EXPECT_EQ(err("git_commit", "x").rfind("fatal: not a git repository", 0), 0u);
  committed_site();
  // Nothing to commit: git reports it on its output stream only.
  EXPECT_NE(err("git_commit", "nochmal").find("nothing to commit, working tree clean"),
            std::string::npos);
  EXPECT_EQ(err("git_push").rfind("fatal: No configured push destination.", 0), 0u);
  site = add_site((tmp.path() / "missing" / "deeper").string());
  EXPECT_EQ(err("git_init").rfind("fatal: cannot change to ", 0), 0u);
}

TEST_F(GitCommands, PushAndPullThroughABareOriginWithAheadAndBehind) {
  committed_site();
  const fs::path bare = with_origin();
  auto s = status();
  EXPECT_EQ(s["upstream"], "origin/main");
  EXPECT_EQ(s["remoteUrl"], bare.string());
  EXPECT_EQ(s["ahead"], 0);

  write_text(site_dir / "neu.html", "neu\n");
  ok("git_commit", "neue Seite");
  EXPECT_EQ(status()["ahead"], 1);
  // git reports a push on its error stream only; that report is the answer.
  EXPECT_NE(ok("git_push").find("main -> main"), std::string::npos);
  EXPECT_EQ(status()["ahead"], 0);

  push_from_other_clone(bare, "fremd.html");
  git_in(site_dir, {"fetch", "-q"});
  s = status();
  EXPECT_EQ(s["behind"], 1);
  EXPECT_EQ(s["ahead"], 0);
  ok("git_pull");
  EXPECT_TRUE(fs::exists(site_dir / "fremd.html"));
  EXPECT_EQ(status()["behind"], 0);
}

TEST_F(GitCommands, PullRefusesToMergeDivergedBranches) {
  committed_site();
  const fs::path bare = with_origin();
  push_from_other_clone(bare, "fremd.html");
  write_text(site_dir / "lokal.html", "x\n");
  ok("git_commit", "lokal");
  git_in(site_dir, {"fetch", "-q"});
  auto s = status();
  EXPECT_EQ(s["ahead"], 1);
  EXPECT_EQ(s["behind"], 1);
  EXPECT_NE(err("git_pull").find("Not possible to fast-forward"), std::string::npos);
  EXPECT_FALSE(fs::exists(site_dir / "fremd.html"));
}

TEST_F(GitCommands, RemoteUrlNeverShowsAPassword) {
  ok("git_init");
  git_in(site_dir, {"remote", "add", "origin", "https://user:secret@127.0.0.1:9/site.git"});
  const std::string answer = ok("git_status");
  EXPECT_EQ(answer.find("secret"), std::string::npos);
  EXPECT_EQ(parse_json(answer)->at("remoteUrl"), "https://user:***@127.0.0.1:9/site.git");
}

TEST_F(GitCommands, RefusedBeforeGitRuns) {
  using namespace std::string_literals;
  const std::string empty = add_site("");
  const std::string relative = add_site("www/site");
  const std::string with_nul = add_site((tmp.path() / "a\0b"s).string());
  for (const char* command : {"git_status", "git_init", "git_pull", "git_push", "git_commit"}) {
    auto run = [&](const std::string& id) {
      auto r = call(command, id, "nachricht");
      EXPECT_FALSE(r.ok()) << command;
      return r ? std::string() : r.error();
    };
    EXPECT_EQ(run("no-such-site"), "Site nicht gefunden") << command;
    EXPECT_EQ(run(empty), "Ordner nicht gefunden: ") << command;
    EXPECT_EQ(run(relative), "Ordner nicht gefunden: www/site") << command;
    EXPECT_EQ(run(with_nul), "Invalid argument (os error 22)") << command;
    EXPECT_EQ(h.call(command, "{}").error(), std::string("invalid args `siteId` for command `") +
                                                 command + "`: command " + command +
                                                 " missing required key siteId");
  }
  EXPECT_EQ(h.call("git_commit", R"({"siteId":")" + site + R"(","message":"a\u0000b"})").error(),
            "Invalid argument (os error 22)");
  EXPECT_FALSE(fs::exists(site_dir / ".git"));
}

TEST_F(GitCommands, WithoutGitStatusIsNotARepositoryAndTheOthersCannotRun) {
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", tmp.path().c_str(), 1);
  const std::string answer = ok("git_status");
  const std::string init_error = err("git_init");
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(answer, kNotARepo);
  EXPECT_EQ(init_error, "git nicht ausführbar: program not found");
}

}  // namespace
}  // namespace sk
