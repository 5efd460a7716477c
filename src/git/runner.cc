#include "git/runner.h"

#include <unistd.h>

#include "core/os_error.h"
#include "core/unicode.h"
#include "git/process.h"
#include "git/program.h"
#include "git/safety.h"

namespace sk {
namespace {

std::vector<std::string> inherited_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

std::vector<std::string> git_argv(const std::string& folder,
                                  const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"git", "-C", folder, "-c", "core.quotepath=off"};
  const std::vector<std::string> safety = git_safety_options();
  argv.insert(argv.end(), safety.begin(), safety.end());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// The settings git would read in `folder`, with their scopes; none when git cannot list
// them (no repository is fine: then only the user's own files are listed). Listing runs no
// program of the repository's.
std::vector<GitSetting> folder_settings(const std::filesystem::path& program,
                                        const std::string& folder,
                                        const std::vector<std::string>& inherited) {
  ProcessRun run =
      run_process(program, git_argv(folder, {"config", "--list", "--show-scope", "-z"}),
                  git_child_environment(inherited, {}, false));
  if (run.stage != ProcessRun::Stage::Finished || run.exit_code != 0) return {};
  return parse_git_settings(run.out);
}

// The work tree git would use in `folder` if the repository did not move it: the folder of
// the ".git" folder that git finds. Empty when there is none.
std::string unmoved_work_tree(const std::filesystem::path& program, const std::string& folder,
                              const std::vector<std::string>& inherited) {
  std::vector<std::string> env = git_child_environment(inherited, {}, false);
  env.push_back("GIT_WORK_TREE=" + folder);  // so the moved one is not even looked at
  ProcessRun run = run_process(program, git_argv(folder, {"rev-parse", "--absolute-git-dir"}), env);
  if (run.stage != ProcessRun::Stage::Finished || run.exit_code != 0) return {};
  return work_tree_beside(trim_white_space(run.out));
}

// The child's environment: cleaned, with the repository's program settings taken back and
// its work tree where the ".git" folder is.
std::vector<std::string> child_environment(const std::filesystem::path& program,
                                           const std::string& folder,
                                           const std::vector<std::string>& inherited,
                                           const std::vector<GitSetting>& settings) {
  std::vector<std::string> env = git_child_environment(inherited, repository_overrides(settings),
                                                       repository_names_proxy(settings));
  if (repository_moves_work_tree(settings)) {
    const std::string top = unmoved_work_tree(program, folder, inherited);
    if (!top.empty()) env.push_back("GIT_WORK_TREE=" + top);
  }
  return env;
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
  for (const auto& arg : git_argv(folder, arguments)) {
    // No argument vector can carry a NUL; the text would be cut short.
    if (has_nul(arg)) return GitOutcome{false, git_not_executable(invalid_argument_text())};
  }
  const std::vector<std::string> inherited = inherited_environment();
  const std::vector<GitSetting> settings = folder_settings(program, folder, inherited);
  const auto argv = git_argv(folder, with_transport_programs(arguments, settings));
  ProcessRun run =
      run_process(program, argv, child_environment(program, folder, inherited, settings));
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
