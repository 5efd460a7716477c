#include "git/runner.h"

#include <unistd.h>

#include "core/os_error.h"
#include "core/unicode.h"
#include "git/process.h"
#include "git/program.h"

namespace sk {
namespace {

constexpr std::string_view kPromptVar = "GIT_TERMINAL_PROMPT=";

// This process's environment with GIT_TERMINAL_PROMPT=0 in place of any earlier value, so git
// fails with its own message instead of asking for a user name or password.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (entry.substr(0, kPromptVar.size()) == kPromptVar) continue;
    env.emplace_back(entry);
  }
  env.emplace_back(std::string(kPromptVar) + "0");
  return env;
}

std::vector<std::string> git_argv(const std::string& folder,
                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"git", "-C", folder, "-c", "core.quotepath=off"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace

std::string git_not_executable(std::string_view reason) {
  return "git nicht ausführbar: " + std::string(reason);
}

GitOutcome git_outcome(int exit_code, std::string_view out, std::string_view err) {
  if (exit_code == 0) return {true, trim_white_space(std::string(out) + std::string(err))};
  std::string text = trim_white_space(err);
  if (text.empty()) text = trim_white_space(out);
  return {false, std::move(text)};
}

Result<GitOutcome> run_git(const std::string& folder, const std::vector<std::string>& arguments) {
  auto program = find_git();
  if (!program) return GitOutcome{false, git_not_executable(program.error())};
  return run_git_at(*program, folder, arguments);
}

Result<GitOutcome> run_git_at(const std::filesystem::path& program, const std::string& folder,
                              const std::vector<std::string>& arguments) {
  auto argv = git_argv(folder, arguments);
  for (const auto& arg : argv) {
    // No argument vector can carry a NUL; the text would be cut short.
    if (has_nul(arg)) return GitOutcome{false, git_not_executable(invalid_argument_text())};
  }
  ProcessRun run = run_process(program, argv, child_environment());
  switch (run.stage) {
    case ProcessRun::Stage::Finished:
      return git_outcome(run.exit_code, lossy_utf8(run.out), lossy_utf8(run.err));
    case ProcessRun::Stage::ReadFailed:
      return fail(run.reason);
    case ProcessRun::Stage::NotStarted:
    case ProcessRun::Stage::WaitFailed:
      break;
  }
  return GitOutcome{false, git_not_executable(run.reason)};
}

}  // namespace sk
