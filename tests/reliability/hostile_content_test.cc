// Hostile content from a server and in a site folder, against the commands a user runs:
// remote names with "\", ":", drive-like pieces and names no local folder can hold; named
// pipes, sockets and devices where file contents are read or written (imports and language
// packs included); folder links that lead out of the site, made by hand or by a git pull; and
// repositories whose configuration or hooks name a program. Every name lands under exactly
// its own path or nowhere, nothing outside the site is read, written or trashed through a
// link, nothing waits on a pipe, and no program of the site's runs. Each group prints its
// figures on a "[figures]" line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/bound_socket.h"
#include "fixtures/ftp_server_fake.h"
#include "git/git_helpers.h"
#include "jobs/job_fixture.h"
#include "local/site_root.h"
#include "sync/sync_history.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeFtpConn;
using test::file_text;
using test::write_file_at;

// The name goes into the line byte for byte, unescaped, so a backslash, a slash or a NUL reaches
// the client as the server sent it. For example, list_line("C:", false, 2) ends in " 2 Jan 01
// 2024 C:" and CRLF.
std::string list_line(const std::string& name, bool is_dir, size_t size) {
  return std::string(is_dir ? "drwxr-xr-x" : "-rw-r--r--") + " 1 owner group " +
         std::to_string(size) + " Jan 01  2024 " + name + "\r\n";
}

// Every regular file below `root`, as paths from it.
std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> out;
  // The iterator lists links to folders but does not descend into them, and it throws when the
  // root is missing.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) out.insert(e.path().lexically_relative(root).string());
  }
  return out;
}

// A command answered on another thread, waited for at most ten seconds: a command that
// blocks on a pipe gives no answer instead of hanging the test.
std::optional<Result<std::string>> bounded_call(test::CommandHarness& h, const std::string& name,
                                                const std::string& args) {
  // The promise is shared because the thread may outlive this call: after a timeout the late
  // answer still needs somewhere to go.
  auto done = std::make_shared<std::promise<Result<std::string>>>();
  auto answer = done->get_future();
  // Name and arguments are captured by copy for the same reason. The thread is detached because a
  // join would wait for the very command that may be stuck.
  std::thread([done, &h, name, args] { done->set_value(h.call(name, args, 10s)); }).detach();
  if (answer.wait_for(10s) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

// A site "s" on the scripted server, its folder inside `outer`.
class HostileContent : public ::testing::Test {
 protected:
  // outside.txt is the one file that may lie beside the site folder, so the search for escaped
  // files has to allow for it.
  HostileContent() {
    write_file_at(outer.path() / "outside.txt", "outside");
    fs::create_directories(site_dir);
    Site site = server.site("s");
    site.remotePath = "/site";
    site.localPath = site_dir.string();
    jobs.add_site(site, "pw");
  }

  // An id of 0 gives nullopt just as a job without a final event does, so callers treat "did not
  // start" and "did not end" alike.
  std::optional<nlohmann::json> run_job(const std::string& command, const std::string& args) {
    const uint64_t id = jobs.start(command, args);
    return id ? jobs.final_json(id) : std::nullopt;
  }

  // The order of these members matters: site_dir is built from outer, and jobs, declared last, is
  // destroyed first, while the server and the folders still exist.
  test::TempDir outer;
  fs::path site_dir = outer.path() / "site";
  test::FakeFtpServer server;
  test::JobHarness jobs;
};

TEST_F(HostileContent, RemoteNamesLandUnderExactlyTheirOwnPathOrNowhere) {
  // Names a Linux folder can hold, by their path below the site root.
  const std::vector<std::string> landing = {"a\\b.txt",    "C:",
                                            "x:y.txt",     "..\\up.txt",
                                            "C:\\win.txt", "sub/..\\..\\deep.txt",
                                            "sub/C:",      "D:/inner\\x.txt"};
  // Names none can hold: the listing is all the server sends for them.
  const std::vector<std::string> unusable = {".", "..", "a/b.txt", "../evil.txt",
                                             std::string("nul\0name", 8)};
  std::string root_listing, sub_listing, drive_listing;
  for (const std::string& rel : landing) {
    const size_t slash = rel.find('/');
    const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    std::string& listing = rel.starts_with("sub/")  ? sub_listing
                           : rel.starts_with("D:/") ? drive_listing
                                                    : root_listing;
    listing += list_line(name, false, rel.size());
  }
  for (const std::string& name : unusable) root_listing += list_line(name, false, 3);
  root_listing += list_line("sub", true, 0) + list_line("D:", true, 0);
  server.set_listing("/", list_line("site", true, 0));
  server.set_listing("/site", root_listing);
  server.set_listing("/site/sub", sub_listing + list_line("..", true, 0));
  server.set_listing("/site/D:", drive_listing);
  // Each file's content is its path below the site root.
  server.on("RETR", [](FakeFtpConn& conn, const std::string& path) {
    conn.transfer(path.substr(std::string("/site/").size()));
  });

  auto done = run_job("download", test::rels_args("s", {""}));
  ASSERT_TRUE(done);
  // The lines whose names no folder can hold are not taken for absent files: the folder is
  // named as read incompletely, and the job ends as an error after landing the rest.
  EXPECT_EQ((*done)["state"], "error") << done->dump();
  EXPECT_EQ((*done)["errors"],
            nlohmann::json::array({"Ordner unvollständig gelesen: /: 3 Zeilen nicht lesbar"}));
  // A copy whose local target climbs out of its folder names no place of its own.
  auto climbing = run_job("copy_items", R"({"siteId":"s","from":"remote","to":"local",)"
                                        R"("items":[{"rel":"C:","isDir":false}],"dest":"sub/.."})");
  ASSERT_TRUE(climbing);
  EXPECT_EQ((*climbing)["errors"], nlohmann::json::array({"Invalid argument (os error 22)"}));
  // A site whose remote folder is a file: its rel "" would name the site folder itself, and
  // the partial file would lie beside it.
  Site file_site = server.site("f");
  file_site.remotePath = "/site/C:";
  file_site.localPath = (outer.path() / "file-site").string();
  jobs.add_site(file_site, "pw");
  auto onto_folder = run_job("download", test::rels_args("f", {""}));
  ASSERT_TRUE(onto_folder);
  EXPECT_EQ((*onto_folder)["errors"], nlohmann::json::array({": Invalid argument (os error 22)"}));

  const std::set<std::string> expected(landing.begin(), landing.end());
  EXPECT_EQ(files_below(site_dir), expected);
  int landed = 0;
  for (const std::string& rel : landing) landed += file_text(site_dir / rel) == rel;
  EXPECT_EQ(landed, int(landing.size()));
  std::set<std::string> allowed{"outside.txt"};
  for (const std::string& rel : landing) allowed.insert("site/" + rel);
  int escaped = 0;
  for (const std::string& file : files_below(outer.path())) {
    if (allowed.contains(file)) continue;
    ++escaped;
    ADD_FAILURE() << "written elsewhere: " << file;
  }
  std::set<std::string> recorded;
  for (const auto& [rel, rec] : load_sync_history(jobs.h.data_dir(), "s").records)
    recorded.insert(rel);
  EXPECT_EQ(recorded, expected) << "the history holds exactly the files that arrived";

  const int tried = int(landing.size() + unusable.size()) + 2;
  std::cout << "[figures] hostile content remote names: tried " << tried << ", landed under "
            << "their own name " << landed << ", refused " << tried - landed << ", escaped "
            << escaped << std::endl;
}

// What the commands made of the pipes, sockets and devices: each one tried refused or skipped
// the file, or gave no answer.
struct Tally {
  int tried = 0, refused = 0, hung = 0;
  // Counts one command's answer (none: it hung), refused when `refusal` says so.
  void judge(const std::optional<Result<std::string>>& answer, const std::string& what,
             const std::function<bool(const std::string& error)>& refusal) {
    ++tried;
    if (!answer) {
      ++hung;
      ADD_FAILURE() << what << " did not answer";
    } else if (!answer->ok() && refusal(answer->error())) {
      ++refused;
    } else {
      ADD_FAILURE() << what << " answered " << (answer->ok() ? answer->value() : answer->error());
    }
  }
};

// A command on one file of the site, by its arguments beside "siteId"; a job is judged by how
// it ended.
struct SiteFileCommand {
  const char* command;
  bool job;
  nlohmann::json (*members)(const std::string& rel);
};

const SiteFileCommand kSiteFileCommands[] = {
    {"file_read", false,
     [](const std::string& rel) {
       return nlohmann::json{{"rel", rel}};
     }},
    {"file_write", false,
     [](const std::string& rel) {
       return nlohmann::json{{"content", "x"}, {"rel", rel}};
     }},
    // An upload's scan skips the item, a sync upload and a local copy refuse it.
    {"upload", true,
     [](const std::string& rel) {
       return nlohmann::json{{"rels", nlohmann::json::array({rel})}};
     }},
    {"sync_apply", true,
     [](const std::string& rel) {
       return nlohmann::json{{"uploads", nlohmann::json::array({rel})},
                             {"downloads", nlohmann::json::array()}};
     }},
    {"copy_items", true,
     [](const std::string& rel) {
       return nlohmann::json{{"from", "local"},
                             {"to", "local"},
                             {"dest", "copies"},
                             {"items", nlohmann::json::array({{{"isDir", false}, {"rel", rel}}})}};
     }},
};

// A command that reads a whole file from outside any site: `members` names it by its `path`.
// Language packs and imports; the Dreamweaver import reads the file a wine prefix's user.reg
// links to, and names that link.
struct WholeFileCommand {
  const char* command;
  nlohmann::json (*members)(const std::string& path);
  bool through_user_reg;
};

const WholeFileCommand kWholeFileCommands[] = {
    {"lang_install",
     [](const std::string& path) {
       return nlohmann::json{{"path", path}};
     },
     false},
    {"import_sites",
     [](const std::string& path) {
       return nlohmann::json{{"password", "pw"}, {"path", path}};
     },
     false},
    {"import_dreamweaver", [](const std::string&) { return nlohmann::json::object(); }, true},
};

TEST_F(HostileContent, PipesSocketsAndDevicesAreRefusedOrSkippedAndNothingWaits) {
  write_file_at(site_dir / "page.html", "<p>");
  ASSERT_EQ(::mkfifo((site_dir / "pipe.html").c_str(), 0600), 0);
  test::BoundSocket socket(site_dir / "sock.html");
  ASSERT_TRUE(socket.bound());
  fs::create_symlink("/dev/zero", site_dir / "zero.html");
  fs::create_symlink(site_dir / "pipe.html", site_dir / "pipe-link.html");
  const std::vector<std::string> odd = {"pipe.html", "sock.html", "zero.html", "pipe-link.html"};
  server.set_listing("/site", "");
  std::vector<std::string> stored;
  std::mutex stored_lock;
  server.on("STOR", [&](FakeFtpConn& conn, const std::string& path) {
    conn.send("150 Ok to send data\r\n");
    const int fd = conn.open_data();
    if (fd >= 0) conn.receive(fd);
    conn.send("226 Transfer complete\r\n");
    std::lock_guard<std::mutex> hold(stored_lock);
    stored.push_back(path);
  });

  Tally tally;
  // The device lies outside the site folder, so the link to it is refused before its type is.
  auto refused_text = [](const std::string& text, const std::string& rel) {
    if (rel == "zero.html") return text.find(kOutsideSiteText) != std::string::npos;
    return text.find("Keine reguläre Datei") != std::string::npos;
  };
  for (const std::string& rel : odd) {
    for (const SiteFileCommand& c : kSiteFileCommands) {
      const std::string what = std::string(c.command) + " " + rel;
      const std::string args = test::site_args("s", c.members(rel));
      if (!c.job) {
        tally.judge(bounded_call(jobs.h, c.command, args), what,
                    [&](const std::string& error) { return refused_text(error, rel); });
        continue;
      }
      auto done = run_job(c.command, args);
      ++tally.tried;
      if (!done) {
        ++tally.hung;
        ADD_FAILURE() << what << " did not end";
      } else if ((*done)["total"] == 0 || refused_text((*done)["errors"].dump(), rel)) {
        ++tally.refused;
      } else {
        ADD_FAILURE() << what << ": " << done->dump();
      }
    }
  }
  // Imports and language packs read the same files as whole files, from outside any site.
  const fs::path prefix = outer.path() / "wine";
  fs::create_directories(prefix);
  const char* old_prefix = std::getenv("WINEPREFIX");
  const std::string saved_prefix = old_prefix ? old_prefix : "";
  ::setenv("WINEPREFIX", prefix.c_str(), 1);
  const fs::path user_reg = prefix / "user.reg";
  for (const std::string& rel : odd) {
    const std::string path = (site_dir / rel).string();
    for (const WholeFileCommand& c : kWholeFileCommands) {
      if (c.through_user_reg) {
        fs::remove(user_reg);
        fs::create_symlink(path, user_reg);
      }
      const std::string named = c.through_user_reg ? user_reg.string() : path;
      tally.judge(bounded_call(jobs.h, c.command, c.members(path).dump()),
                  std::string(c.command) + " " + rel, [&](const std::string& error) {
                    return error == named + ": Keine reguläre Datei";
                  });
    }
  }
  if (old_prefix)
    ::setenv("WINEPREFIX", saved_prefix.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
  auto rows = bounded_call(jobs.h, "sync_compare", test::site_args("s", {{"rel", ""}}));
  ++tally.tried;
  ASSERT_TRUE(rows && rows->ok()) << (rows ? rows->error() : "no answer");
  const auto compared = nlohmann::json::parse(rows->value());
  EXPECT_EQ(compared.size(), 1u) << "only page.html is compared: " << compared.dump();
  tally.refused += compared.size() == 1;

  EXPECT_TRUE(stored.empty()) << stored.front();
  EXPECT_EQ(fs::status(site_dir / "pipe.html").type(), fs::file_type::fifo);
  EXPECT_FALSE(fs::exists(site_dir / "copies" / "pipe.html"));
  std::cout << "[figures] hostile content pipes, sockets and devices: tried " << tally.tried
            << ", refused " << tally.refused << ", hung " << tally.hung << ", escaped "
            << stored.size() << std::endl;
}

// A repository that a server could have put into a site folder, and the program it names.
// How a folder link that leads out of the site got into the site folder.
enum class LinkMadeBy { Hand, GitPull };

// The site repository's commit that adds "assets", a link to the folder `outside`, arrives
// with a real git_pull from a local origin.
void pull_link_into(test::JobHarness& jobs, const fs::path& site, const fs::path& outside) {
  for (const auto& [name, value] : {std::pair{"GIT_AUTHOR_NAME", "Stage Tester"},
                                    {"GIT_AUTHOR_EMAIL", "t@example.invalid"},
                                    {"GIT_COMMITTER_NAME", "Stage Tester"},
                                    {"GIT_COMMITTER_EMAIL", "t@example.invalid"}})
    ::setenv(name, value, 1);
  const fs::path origin = site.parent_path() / "origin.git";
  const fs::path work = site.parent_path() / "work";
  test::git_in(site.parent_path(), {"init", "-q", "--bare", origin.string()});
  test::git_in(site, {"init", "-q"});
  test::write_text(site / "index.html", "<p>1</p>\n");
  test::git_in(site, {"add", "-A"});
  test::git_in(site, {"commit", "-q", "-m", "erste Fassung"});
  test::git_in(site, {"remote", "add", "origin", origin.string()});
  test::git_in(site, {"push", "-q", "-u", "origin", "HEAD"});
  test::git_in(site.parent_path(), {"clone", "-q", origin.string(), work.string()});
  fs::create_symlink(fs::relative(outside, site), work / "assets");
  test::git_in(work, {"add", "-A"});
  test::git_in(work, {"commit", "-q", "-m", "assets"});
  test::git_in(work, {"push", "-q"});
  auto pulled = jobs.h.call("git_pull", R"({"siteId":"s"})", std::chrono::seconds(30));
  EXPECT_TRUE(pulled.ok()) << pulled.error();
  for (const char* name :
       {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"})
    ::unsetenv(name);
}

class HostileLinks : public HostileContent, public ::testing::WithParamInterface<LinkMadeBy> {
 protected:
  // Answers whether `text` is the refusal of a path through the outgoing link.
  static bool is_refusal(const std::string& text) {
    return text.find(kOutsideSiteText) != std::string::npos;
  }
  fs::path outside = outer.path() / "autostart";
};

TEST_P(HostileLinks, AFolderLinkOutOfTheSiteFailsEachFileAndNothingOutsideIsTouched) {
  write_file_at(outside / "keep.desktop", "mine");
  write_file_at(site_dir / "index.html", "<p>");
  if (GetParam() == LinkMadeBy::Hand) fs::create_symlink(outside, site_dir / "assets");
  if (GetParam() == LinkMadeBy::GitPull) pull_link_into(jobs, site_dir, outside);
  ASSERT_TRUE(fs::is_symlink(site_dir / "assets"));
  server.set_listing("/", list_line("site", true, 0));
  server.set_listing("/site", list_line("assets", true, 0));
  server.set_listing("/site/assets",
                     list_line("evil.desktop", false, 6) + list_line("keep.desktop", false, 6));
  server.on("RETR", [](FakeFtpConn& conn, const std::string&) { conn.transfer("server"); });
  std::vector<std::string> stored;
  std::mutex stored_lock;
  server.on("STOR", [&](FakeFtpConn& conn, const std::string& path) {
    conn.send("550 not here\r\n");
    std::lock_guard<std::mutex> hold(stored_lock);
    stored.push_back(path);
  });

  int tried = 0, refused = 0;
  auto judge = [&](bool was_refused, const std::string& what) {
    ++tried;
    refused += was_refused;
    EXPECT_TRUE(was_refused) << what;
  };
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"file_read", R"({"siteId":"s","rel":"assets/keep.desktop"})"},
      {"file_write", R"({"siteId":"s","rel":"assets/keep.desktop","content":"x"})"},
      {"file_write", R"({"siteId":"s","rel":"assets/new/evil.desktop","content":"x"})"},
      {"local_delete", test::rels_args("s", {"assets/keep.desktop"})},
      {"local_list", R"({"siteId":"s","rel":"assets"})"},
      {"local_rename", R"({"siteId":"s","from":"assets/keep.desktop","to":"gone.desktop"})"},
      {"local_mkdir", R"({"siteId":"s","rel":"assets/made"})"},
  };
  for (const auto& [command, args] : commands) {
    auto answer = jobs.h.call(command, args, std::chrono::seconds(10));
    judge(!answer.ok() && is_refusal(answer.error()),
          command + " " + args + ": " + (answer.ok() ? answer.value() : answer.error()));
  }
  const std::vector<std::pair<std::string, std::string>> job_runs = {
      {"download", test::rels_args("s", {""})},
      {"sync_apply", R"({"siteId":"s","uploads":[],"downloads":["assets/evil.desktop"]})"},
      {"sync_apply", R"({"siteId":"s","uploads":[],"downloads":[],)"
                     R"("deletes":[{"rel":"assets/keep.desktop","side":"local","forget":false}]})"},
      {"upload", test::rels_args("s", {"assets/keep.desktop"})},
      {"upload", test::rels_args("s", {"assets"})},
      {"sync_apply", R"({"siteId":"s","uploads":["assets/keep.desktop"],"downloads":[]})"},
      {"copy_items", R"({"siteId":"s","from":"local","to":"local","dest":"assets",)"
                     R"("items":[{"isDir":false,"rel":"index.html"}]})"},
      {"copy_items", R"({"siteId":"s","from":"local","to":"local","dest":"",)"
                     R"("items":[{"isDir":false,"rel":"assets/keep.desktop"}]})"},
  };
  for (const auto& [command, args] : job_runs) {
    auto done = run_job(command, args);
    ASSERT_TRUE(done) << command << " did not end";
    const std::string errors = (*done)["errors"].dump();
    judge((*done)["state"] == "error" && is_refusal(errors),
          command + " " + args + ": " + done->dump());
  }

  EXPECT_TRUE(stored.empty()) << "sent to the server: " << stored.front();
  EXPECT_EQ(files_below(outside), std::set<std::string>{"keep.desktop"});
  EXPECT_EQ(file_text(outside / "keep.desktop"), "mine");
  EXPECT_FALSE(fs::exists(site_dir / "gone.desktop"));
  EXPECT_FALSE(fs::exists(site_dir / "keep.desktop"));
  const size_t escaped = stored.size() +
                         (files_below(outside) != std::set<std::string>{"keep.desktop"}) +
                         (file_text(outside / "keep.desktop") != "mine");
  std::cout << "[figures] hostile content links out of the site ("
            << (GetParam() == LinkMadeBy::Hand ? "made by hand" : "made by git_pull") << "): tried "
            << tried << ", refused " << refused << ", escaped " << escaped << std::endl;
}

INSTANTIATE_TEST_SUITE_P(MadeBy, HostileLinks,
                         ::testing::Values(LinkMadeBy::Hand, LinkMadeBy::GitPull),
                         [](const auto& info) {
                           return info.param == LinkMadeBy::Hand ? "Hand" : "GitPull";
                         });

TEST_F(HostileContent, LinksThatStayInsideTheSiteStillWork) {
  write_file_at(site_dir / "real" / "a.txt", "A");
  fs::create_symlink("real", site_dir / "near");            // relative, inside
  fs::create_symlink(site_dir / "real", site_dir / "far");  // absolute, inside
  fs::create_symlink("real/a.txt", site_dir / "a-link.txt");
  server.set_listing("/", list_line("site", true, 0));
  server.set_listing("/site", list_line("far", true, 0));
  server.set_listing("/site/far", list_line("b.txt", false, 6));
  server.on("RETR", [](FakeFtpConn& conn, const std::string&) { conn.transfer("server"); });

  for (const char* via : {"near", "far"}) {
    SCOPED_TRACE(via);
    const std::string rel = std::string(via) + "/a.txt";
    auto read = jobs.h.call("file_read", R"({"siteId":"s","rel":")" + rel + R"("})");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(nlohmann::json::parse(read.value()), "A");
    auto listed =
        jobs.h.call("local_list", R"({"siteId":"s","rel":")" + std::string(via) + R"("})");
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(nlohmann::json::parse(listed.value())[0]["name"], "a.txt");
  }
  auto wrote = jobs.h.call("file_write", R"({"siteId":"s","rel":"a-link.txt","content":"B"})");
  ASSERT_TRUE(wrote.ok()) << wrote.error();
  EXPECT_TRUE(fs::is_symlink(site_dir / "a-link.txt")) << "written through the link";
  EXPECT_EQ(file_text(site_dir / "real" / "a.txt"), "B");
  auto done = run_job("download", test::rels_args("s", {""}));
  ASSERT_TRUE(done);
  EXPECT_EQ((*done)["state"], "done") << done->dump();
  EXPECT_EQ(file_text(site_dir / "real" / "b.txt"), "server");
}

// A repository that a server could have put into a site folder, and the program it names.
struct HostileRepo {
  const char* name;
  // A plain function pointer is enough because the fillers below capture nothing; all they need
  // comes in as arguments.
  void (*fill)(const fs::path& site, const fs::path& evil);
};

// Leaves one commit and one untracked file, so that a later git_commit has something to add.
void committed(const fs::path& site) {
  test::git_in(site, {"init", "-q"});
  test::write_text(site / "index.html", "<p>1</p>\n");
  test::git_in(site, {"add", "-A"});
  test::git_in(site, {"commit", "-q", "-m", "erste Fassung"});
  test::write_text(site / "new.html", "<p>2</p>\n");
}

const HostileRepo kRepos[] = {
    {"bare root",
     [](const fs::path& site, const fs::path& evil) {
       // Git takes a folder holding HEAD, objects and refs for a repository even without a .git
       // folder. The files are written by hand, so no git command runs while the trap is laid.
       test::write_text(site / "HEAD", "ref: refs/heads/main\n");
       test::write_text(site / "config", "[core]\n\tbare = false\n\tworktree = .\n\tfsmonitor = " +
                                             evil.string() + "\n");
       fs::create_directories(site / "objects");
       fs::create_directories(site / "refs" / "heads");
     }},
    {"monitor",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       // The program is configured after the commit. In the other order the filler's own git
       // commands could start it and leave the marker before any tested command ran.
       test::git_in(site, {"config", "core.fsmonitor", evil.string()});
     }},
    {"filter",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       test::write_text(site / ".gitattributes", "* filter=site\n");
       // Git runs the clean filter when content is staged and the smudge filter when it is checked
       // out.
       test::git_in(site, {"config", "filter.site.clean", evil.string()});
       test::git_in(site, {"config", "filter.site.smudge", evil.string()});
     }},
    {"hook",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       for (const char* hook : {"pre-commit", "commit-msg", "post-commit", "pre-push"})
         test::write_script(site / ".git" / "hooks" / hook, "exec " + evil.string() + "\n");
     }},
    {"upload program",
     [](const fs::path& site, const fs::path& evil) {
       committed(site);
       const fs::path bare = site.parent_path() / "origin.git";
       test::git_in(site.parent_path(), {"init", "-q", "--bare", bare.string()});
       test::git_in(site, {"remote", "add", "origin", bare.string()});
       // The push comes before the two settings below for the same reason as above; -u gives the
       // branch an upstream for the later pull and push.
       test::git_in(site, {"push", "-q", "-u", "origin", "HEAD"});
       // Git starts the uploadpack program for a fetch and the receivepack program for a push, on
       // this machine when the remote is a local path.
       test::git_in(site, {"config", "remote.origin.uploadpack", evil.string()});
       test::git_in(site, {"config", "remote.origin.receivepack", evil.string()});
     }},
};

TEST_F(HostileContent, NoProgramASiteRepositoryNamesRunsFromTheGitCommands) {
  // Who the test's commits are by, without touching the user's configuration.
  for (const auto& [name, value] : {std::pair{"GIT_AUTHOR_NAME", "Stage Tester"},
                                    {"GIT_AUTHOR_EMAIL", "t@example.invalid"},
                                    {"GIT_COMMITTER_NAME", "Stage Tester"},
                                    {"GIT_COMMITTER_EMAIL", "t@example.invalid"}})
    ::setenv(name, value, 1);
  ::setenv("GIT_CEILING_DIRECTORIES", fs::temp_directory_path().c_str(), 1);
  const fs::path marker = outer.path() / "marker";
  const fs::path evil = outer.path() / "bin" / "evil";
  // Each run of the script appends its own path and arguments to the marker, so the marker's
  // existence is the proof that the program was started.
  test::write_script(evil, "echo \"$0 $*\" >> '" + marker.string() + "'\n");
  int tried = 0, refused = 0, escaped = 0;
  for (const HostileRepo& repo : kRepos) {
    SCOPED_TRACE(repo.name);
    // Both folders are rebuilt for each repository, so no configuration, hook or remote carries
    // over from the one before.
    fs::remove_all(site_dir);
    fs::remove_all(outer.path() / "origin.git");
    fs::create_directories(site_dir);
    repo.fill(site_dir, evil);
    // The five commands run in this order on the same repository, so each meets what the earlier
    // ones left; five repositories make 25 attempts.
    for (const char* command : {"git_status", "git_commit", "git_pull", "git_push", "git_init"}) {
      const auto answer =
          jobs.h.call(command, R"({"siteId":"s","message":"neu"})", std::chrono::seconds(30));
      ++tried;
      // A command may succeed or fail here; just the harness's timeout text counts as an error,
      // because it would mean that git was waiting.
      EXPECT_NE(answer.ok() ? std::string() : answer.error(), "no answer within the time limit");
      if (fs::exists(marker)) {
        ++escaped;
        ADD_FAILURE() << command << " started the site's program";
        // Without this removal one start would be charged to every later command as well.
        fs::remove(marker);
      } else {
        // Refused means that the marker did not appear, whatever the command itself answered.
        ++refused;
      }
    }
  }
  // The environment belongs to the whole process, so these values would otherwise reach tests that
  // run later in it.
  for (const char* name : {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME",
                           "GIT_COMMITTER_EMAIL", "GIT_CEILING_DIRECTORIES"})
    ::unsetenv(name);
  std::cout << "[figures] hostile content git repositories: tried " << tried
            << " commands, refused the site's programs " << refused << ", escaped " << escaped
            << std::endl;
}

}  // namespace
}  // namespace sk
