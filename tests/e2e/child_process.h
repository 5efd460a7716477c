// A program that an end-to-end test starts: its own process group, output to a log file,
// stopped by its pid (SIGTERM to the group, then SIGKILL after a bounded wait). Use from the
// test thread only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sk::e2e {

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH) with exactly `env`. `keep_fd`, when not -1, is handed to
  // the child as its fd 3. Fails (pid() == -1) when it cannot be started.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::filesystem::path& log, int keep_fd = -1);
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();

  // Waits up to `timeout` for the process to end by itself; its exit status, or none.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);

  // SIGTERM to the process group, at most `grace` to end, then SIGKILL; then SIGKILL to what
  // is left of the group. Safe to repeat.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool group_stopped_ = false;
};

// The current environment with `overrides` ("NAME=value") replacing or adding entries.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides);

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_local_port();

}  // namespace sk::e2e
