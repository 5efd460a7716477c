#include "git/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/os_error.h"
#include "core/unique_fd.h"

namespace sk {
namespace {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// A pipe whose ends are closed in the child on exec unless duplicated onto 1 or 2.
int make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  p.read = UniqueFd(fds[0]);
  p.write = UniqueFd(fds[1]);
  return 0;
}

// The spawn settings of one child; destroyed with the object. Neither copyable nor movable.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

// Standard input from /dev/null, the two pipes as standard output and error, nothing else
// inherited; a new session (no controlling terminal), no blocked and no ignored signals.
int prepare(SpawnSetup& s, const Pipe& out, const Pipe& err) {
  int rc = ::posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&s.actions, out.write.get(), 1);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(&s.actions, err.write.get(), 2);
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = ::posix_spawnattr_setsigmask(&s.attr, &none);
  if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&s.attr, &all);
  const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (rc == 0) rc = ::posix_spawnattr_setflags(&s.attr, flags);
  return rc;
}

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}

// Reads both streams until each reports its end. Returns 0 or the errno of the failure.
int drain(UniqueFd& out, UniqueFd& err, std::string& out_text, std::string& err_text) {
  std::array<char, 65536> buf;
  while (out.valid() || err.valid()) {
    std::array<pollfd, 2> fds{{{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}}};
    if (retry_eintr([&] { return ::poll(fds.data(), fds.size(), -1); }) < 0) return errno;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      UniqueFd& fd = i == 0 ? out : err;
      const ssize_t n = retry_eintr([&] { return ::read(fd.get(), buf.data(), buf.size()); });
      if (n < 0) return errno;
      if (n == 0) {
        fd.reset();
      } else {
        (i == 0 ? out_text : err_text).append(buf.data(), static_cast<size_t>(n));
      }
    }
  }
  return 0;
}

// Waits for `pid`; the exit status, or -1 with errno set.
int wait_child(pid_t pid) {
  int status = 0;
  if (retry_eintr([&] { return ::waitpid(pid, &status, 0); }) < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 128;
}

}  // namespace

ProcessRun run_process(const std::filesystem::path& program, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env) {
  ProcessRun run;
  Pipe out, err;
  SpawnSetup setup;
  int rc = make_pipe(out);
  if (rc == 0) rc = make_pipe(err);
  if (rc == 0) rc = prepare(setup, out, err);
  pid_t pid = -1;
  if (rc == 0) {
    auto args = c_strings(argv);
    auto vars = c_strings(env);
    rc =
        ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, args.data(), vars.data());
  }
  if (rc != 0) {
    run.reason = os_error_text(rc);
    return run;
  }
  // Only the child may hold the write ends, so each stream ends when the child closes it.
  out.write.reset();
  err.write.reset();
  if (int read_error = drain(out.read, err.read, run.out, run.err); read_error != 0) {
    out.read.reset();
    err.read.reset();
    ::kill(pid, SIGKILL);
    wait_child(pid);
    run.stage = ProcessRun::Stage::ReadFailed;
    run.reason = os_error_text(read_error);
    return run;
  }
  run.exit_code = wait_child(pid);
  if (run.exit_code < 0) {
    run.stage = ProcessRun::Stage::WaitFailed;
    run.reason = last_os_error().text;
    return run;
  }
  run.stage = ProcessRun::Stage::Finished;
  return run;
}

}  // namespace sk
