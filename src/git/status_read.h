// Reading a site folder's git status: three git runs (top folder, URL of "origin", porcelain
// status) folded into one GitStatus. Blocks while git runs; call it only from a worker thread.
#pragma once

#include <string>

#include "core/result.h"
#include "git/status.h"

namespace sk {

// The status of `folder`. A folder outside any repository, a missing folder and a missing git
// all give the not-a-repository record; a failing status run gives the record with only root
// and remoteUrl. Fails only when git's output could not be read. root is git's top folder;
// where `folder` is reached through a link, it is named by the ancestor of `folder` that leads
// there, when there is one.
Result<GitStatus> read_git_status(const std::string& folder);

}  // namespace sk
