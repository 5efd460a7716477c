#include "git/status_read.h"

#include <filesystem>
#include <system_error>

#include "git/remote_url.h"
#include "git/runner.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// git prints its top folder with every link resolved, while the page finds the site folder's
// place in the repository by comparing the two paths as texts. Where the site folder is reached
// through a link, the top folder is named by the ancestor of the site folder's own path that
// leads to it, so that comparison still holds; otherwise git's text stays as it is.
std::string top_as_seen_from(const std::string& folder, const std::string& top) {
  fs::path site = fs::path(folder).lexically_normal();
  if (!site.has_filename()) site = site.parent_path();
  std::error_code ec;
  const fs::path real_site = fs::canonical(site, ec);
  if (ec || real_site == site) return top;
  const fs::path real_top = fs::canonical(top, ec);
  if (ec) return top;
  const fs::path inside = real_site.lexically_relative(real_top);
  if (inside.empty() || *inside.begin() == "..") return top;
  fs::path ancestor = site;
  if (inside != ".") {
    for (auto it = inside.begin(); it != inside.end(); ++it) ancestor = ancestor.parent_path();
  }
  const fs::path real_ancestor = fs::canonical(ancestor, ec);
  if (ec || real_ancestor != real_top) return top;
  return ancestor.string();
}

}  // namespace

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
  status.root = top_as_seen_from(folder, top->text);
  status.remoteUrl = remote_url;
  return status;
}

}  // namespace sk
