#include "git/commit.h"

#include "core/unicode.h"

namespace sk {

Result<GitOutcome> commit_all(const std::string& folder, const std::string& message) {
  const std::string trimmed = trim_white_space(message);
  if (trimmed.empty()) return GitOutcome{false, kCommitMessageMissing};
  auto added = run_git(folder, {"add", "-A", "--", "."});
  if (!added || !added->ok) return added;
  return run_git(folder, {"commit", "-m", trimmed});
}

}  // namespace sk
