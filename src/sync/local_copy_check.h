// Whether opening a server file may replace its local copy without asking: the copy is taken
// as the user's own work when it changed since its last transfer. Any thread; reads the local
// file's status and the site's sync history (no lock: it only reads a whole file).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "sync/sync_history.h"

namespace sk {

// The local copy as it is now, or none when there is no regular file at `local_path`.
struct LocalCopy {
  int64_t mtime = 0;  // whole seconds since 1970 (UTC)
  uint64_t size = 0;
};

std::optional<LocalCopy> local_copy_at(const std::string& local_path);

// True when `copy` holds changes a download would lose: its size or time differs from its
// history record, or, without a record, its size differs from the server file's (equal sizes
// count as the same file, as a comparison without history takes them).
bool local_copy_changed(const LocalCopy& copy, const Rec* record, uint64_t server_size);

// local_copy_changed for `rel` of the site `site_id`, its record read from the history file.
bool local_copy_changed_since_transfer(const std::filesystem::path& data_dir,
                                       const std::string& site_id, const std::string& rel,
                                       const std::string& local_path, uint64_t server_size);

}  // namespace sk
