// The claim of one process on its data folder: an flock on "instance.lock" in the folder,
// held for as long as the claim lives and never passed to child programs. Whoever starts
// second on the same folder finds it taken. Start-up only; any thread.
#pragma once

#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/unique_fd.h"

namespace sk {

inline constexpr const char* kInstanceLockFileName = "instance.lock";

struct DataDirClaim {
  UniqueFd lock;        // holds the lock while this process owns the folder
  bool in_use = false;  // another process owns it; `lock` is empty then
};

// Creates the data folder as a private one (mode 0700, an existing folder tightened), opens
// its lock file (mode 0600, never through a link) and takes the lock without waiting. The
// process that gets it removes what writes killed in an earlier run left behind. Fails with
// the system's text when the folder or the lock file cannot be had.
Result<DataDirClaim> claim_data_dir(const std::filesystem::path& data_dir);

// "Der Datenordner … wird bereits von einem anderen StageKeeper-Prozess verwendet".
std::string data_dir_in_use_text(const std::filesystem::path& data_dir);

}  // namespace sk
