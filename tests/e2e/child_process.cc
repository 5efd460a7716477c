/*
 * Starts a program as the leader of its own process group and follows it by pid. running() is the
 * one place that reaps the child and keeps its status; wait_exit() polls it, and stop() builds on
 * both to end the whole group. The two free functions prepare what a start needs: an environment
 * and a port.
 */
#include "e2e/child_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <thread>

extern char** environ;

namespace sk::e2e {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::filesystem::path& log,
                           int keep_fd) {
  // These arrays only point into argv and env, which stay alive until the spawn below returns.
  // argv needs at least one entry, the program's name.
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Comes after fd 1 is opened, so that stderr follows stdout into the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which is what lets stop() signal
  // -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
}

bool ChildProcess::running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    // An exit code is kept as it is; death by a signal becomes 128 plus its number, so SIGKILL (9)
    // gives 137. The status can be collected only once, hence the stored copy.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (running() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  // The pid must be positive: negating -1 would address process 1. After a full stop the group's
  // number may be reused, so it is not signalled again.
  if (pid_ <= 0 || group_stopped_) return;
  if (running()) {
    kill(-pid_, SIGTERM);
    if (!wait_exit(grace)) kill(-pid_, SIGKILL);
    wait_exit(std::chrono::seconds(5));
  }
  // Helpers the program started (WebKit's processes) may outlive it in its group.
  kill(-pid_, SIGKILL);
  group_stopped_ = true;
}

std::vector<std::string> environment_with(const std::vector<std::string>& overrides) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    vars[entry.substr(0, entry.find('='))] = entry;
  }
  // Keyed by name, so a later entry replaces an earlier one: HOME=/a, then HOME=/b, leaves
  // HOME=/b.
  for (const auto& o : overrides) vars[o.substr(0, o.find('='))] = o;
  std::vector<std::string> out;
  for (auto& [name, entry] : vars) out.push_back(std::move(entry));
  return out;
}

int free_local_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 from the zeroed address lets the kernel choose; getsockname() then reads the choice.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace sk::e2e
