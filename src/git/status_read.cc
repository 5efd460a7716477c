#include "git/status_read.h"

#include "git/remote_url.h"
#include "git/runner.h"

namespace sk {

Result<GitStatus> read_git_status(const std::string& folder) {
  auto top = run_git(folder, {"rev-parse", "--show-toplevel"});
  if (!top) return std::move(top).take_error();
  if (!top->ok) return GitStatus{};

  auto url = run_git(folder, {"remote", "get-url", "origin"});
  if (!url) return std::move(url).take_error();
  const std::string remote_url = url->ok ? hide_url_password(url->text) : std::string();

  auto porcelain =
      run_git(folder, {"status", "--porcelain=v1", "-b", "--untracked-files=all", "--", "."});
  if (!porcelain) return std::move(porcelain).take_error();
  GitStatus status = porcelain->ok ? parse_git_status(porcelain->text) : GitStatus{};
  status.isRepo = true;
  status.root = top->text;
  status.remoteUrl = remote_url;
  return status;
}

}  // namespace sk
