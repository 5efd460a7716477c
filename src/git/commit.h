// Committing everything in a site folder: stage all changes there and below, then commit them
// with the given message. Blocks while git runs; call it only from a worker thread.
#pragma once

#include <string>

#include "core/result.h"
#include "git/runner.h"

namespace sk {

inline constexpr const char* kCommitMessageMissing = "Commit-Nachricht fehlt";

// "add -A -- ." then "commit -m <message trimmed of white space>". A blank message gives
// "Commit-Nachricht fehlt" without starting git; a failed add is the outcome and no commit
// is tried (nothing is rolled back after a failed commit). The outcome is the commit's.
Result<GitOutcome> commit_all(const std::string& folder, const std::string& message);

}  // namespace sk
