#include "app/git_commands.h"

#include "app/site_store.h"
#include "core/os_error.h"
#include "git/commit.h"
#include "git/runner.h"
#include "git/status_read.h"
#include "local/local_path.h"

namespace sk {
namespace {

// The site's folder as git gets it, through the shared site-folder check. An absolute folder
// with a NUL, which no argument of git can carry, is refused as the system refuses it.
Result<std::string> git_folder(const SiteArgs& call) {
  auto site = call.site(SiteNeed::Site);
  if (!site) return std::move(site).take_error();
  std::string& folder = site->localPath;
  if (folder.starts_with('/') && has_nul(folder)) return fail(invalid_argument_text());
  if (auto st = check_site_folder(folder); !st) return std::move(st).take_error();
  return std::move(folder);
}

// The answer of one git work: its text, its error, or the report of work that broke off.
Result<std::string> answer(const Args& args, Result<GitOutcome> outcome) {
  if (!outcome) return command_broke_off(args.command(), outcome.error());
  if (!outcome->ok) return fail(std::move(outcome->text));
  return reply_text(std::move(outcome->text));
}

// git_init, git_pull and git_push: fixed arguments in the site folder.
StateBody fixed_git(std::vector<std::string> git_args) {
  return [git_args = std::move(git_args)](const AppHandle&, const BackendState& state,
                                          const Args& args) -> Result<std::string> {
    auto call = site_args(state, args);
    if (!call) return std::move(call).take_error();
    auto folder = git_folder(*call);
    if (!folder) return std::move(folder).take_error();
    return answer(args, run_git(*folder, git_args));
  };
}

Result<std::string> git_commit(const AppHandle&, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto message = args.text("message");
  if (!message) return std::move(message).take_error();
  auto folder = git_folder(*call);
  if (!folder) return std::move(folder).take_error();
  if (auto st = check_no_nul(*message); !st) return std::move(st).take_error();
  return answer(args, commit_all(*folder, *message));
}

Result<std::string> git_status(const AppHandle&, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto folder = git_folder(*call);
  if (!folder) return std::move(folder).take_error();
  auto status = read_git_status(*folder);
  if (!status) return command_broke_off(args.command(), status.error());
  return git_status_json(*status);
}

}  // namespace

void add_git_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::Task,
                     {
                         {"git_status", git_status},
                         {"git_init", fixed_git({"init"})},
                         {"git_pull", fixed_git({"pull", "--ff-only"})},
                         {"git_push", fixed_git({"push"})},
                         {"git_commit", git_commit},
                     });
}

}  // namespace sk
