// The headless host and its data folder: one host per folder (a second one refuses and the
// first keeps working), and after a run the folder and every file the host wrote in it are
// its user's alone, whatever the umask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/file_write.h"
#include "fixtures/ftp_server.h"
#include "fixtures/host_process.h"
#include "fixtures/host_site.h"
#include "fixtures/local_file.h"
#include "fixtures/temp_dir.h"

// Starts real host processes on temporary data folders and checks who may use a folder and which
// modes its contents get. One test keeps a host running while run_host_alone spawns a second on
// the same folder, reads that one's exit code and error text, and then opens the folder again with
// a new host. The other starts a host under a umask of 0 and, once it has ended, compares every
// mode and the whole file list. A host must have finished before the folder it held is reopened or
// walked.
extern char** environ;

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The status is also empty when the spawn failed or a signal ended the process, so test
// has_value() before reading it.
struct Exit {
  std::optional<int> status;  // none: it had to be killed
  std::string stderr_text;
};

std::string stderr_of(const fs::path& file) {
  auto text = read_file(file);
  return text ? *text : "";
}

// Runs the host on `xdg` with no input; waits at most `bound` for it to end by itself.
Exit run_host_alone(const fs::path& xdg, const fs::path& err_file,
                    std::chrono::milliseconds bound) {
  // The new value goes in first and the inherited one is skipped, so the child sees exactly one
  // XDG_DATA_HOME. The match includes the "=", which keeps variables that merely start with the
  // same name.
  std::vector<std::string> env{"XDG_DATA_HOME=" + xdg.string()};
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  // These pointers refer into the strings of env, so env must neither grow nor go away before the
  // spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Reading /dev/null ends the input at once, so a host that did get the folder would exit 0
  // instead of waiting for requests.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string path = std::string(STAGEKEEPER_BINARY_DIR) + "/stagekeeper-host";
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  Exit out;
  if (spawned != 0) return out;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs; its pid or -1 ends the loop.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      out.stderr_text = stderr_of(err_file);
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
  out.stderr_text = stderr_of(err_file);
  return out;
}

TEST(HostDataFolder, ASecondHostOnTheFolderRefusesAndTheFirstKeepsWorking) {
  test::HostProcess first;
  auto early = first.call("site_save", R"({"site":{"id":"one","name":"Erste"}})");
  ASSERT_TRUE(early && early->contains("ok")) << (early ? early->dump() : "no answer");

  test::TempDir logs;
  const Exit second =
      run_host_alone(first.xdg_data_home(), logs.path() / "stderr", std::chrono::seconds(20));
  ASSERT_TRUE(second.status.has_value()) << "the second host did not end";
  EXPECT_EQ(*second.status, 1);
  // Exit code 1 also stands for other start failures, so the exact text pins the reason to this
  // folder.
  EXPECT_EQ(second.stderr_text, "stagekeeper-host: Der Datenordner " + first.data_dir().string() +
                                    " wird bereits von einem anderen StageKeeper-Prozess "
                                    "verwendet\n");

  auto later = first.call("site_save", R"({"site":{"id":"two","name":"Zweite"}})");
  ASSERT_TRUE(later && later->contains("ok")) << (later ? later->dump() : "no answer");
  auto list = first.call("sites_list", "{}");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["ok"].size(), 2u);
  // The host holds the folder for as long as it runs, so it has to end before the next one starts.
  ASSERT_EQ(first.finish(), 0);

  // Once the first has ended, the folder is free again and holds both sites.
  test::HostProcess next({"XDG_DATA_HOME=" + first.xdg_data_home().string()});
  auto again = next.call("sites_list", "{}");
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["ok"].size(), 2u);
  EXPECT_EQ(next.finish(), 0);
}

// Restores the umask the test changed.
struct UmaskGuard {
  // umask returns the previous mask, so one call both sets the new one and saves the old.
  explicit UmaskGuard(mode_t mask) : old(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old); }
  mode_t old;
};

TEST(HostDataFolder, TheFolderAndEveryFileWrittenInItArePrivateAfterARun) {
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::TempDir xdg, local;
  const fs::path data = xdg.path() / STAGEKEEPER_IDENTIFIER;
  test::put_dated(local.path() / "same.txt", "same");
  test::put_dated(server.home() / "same.txt", "same");

  // The host inherits a umask that keeps nothing from others.
  std::optional<UmaskGuard> open_umask(std::in_place, 0);
  // A process takes over the umask when it is created, so the host keeps 0 after the guard has put
  // the test's own mask back.
  test::HostProcess host({"XDG_DATA_HOME=" + xdg.path().string()});
  open_umask.reset();
  const json site = test::host_site("m-1", server, local.path());
  ASSERT_NO_FATAL_FAILURE(
      test::call_all_ok(host, {{"site_save", site},
                               {"sync_mark_same", {{"siteId", "m-1"}, {"rels", {"same.txt"}}}},
                               {"lang_template", {{"strings", {"Abbrechen"}}}}}));
  ASSERT_EQ(host.finish(), 0);

  // The recursive iterator does not yield its starting folder, so that one is checked separately.
  EXPECT_EQ(test::mode_of(data), 0700u);
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    const std::string rel = fs::relative(e.path(), data).string();
    if (e.is_directory()) {
      EXPECT_EQ(test::mode_of(e.path()), 0700u) << rel;
    } else {
      EXPECT_EQ(test::mode_of(e.path()), 0600u) << rel;
      files.push_back(rel);
    }
  }
  // Directory iteration has no fixed order. After sorting, the exact comparison also catches a
  // file left over from writing.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"instance.lock", "lang/template.json.txt",
                                             "sites.json", "sync/m-1.json"}));
}

}  // namespace
}  // namespace sk
