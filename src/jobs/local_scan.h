// The flat file maps of a site's trees: scan_local_tree walks the local folder below a `rel`
// and gives every file with its time and size; ScanEntry is one file found by the remote
// walk (see jobs/remote_collect.h). Folders are walked, never reported. Runs on the caller's
// thread (a job thread or a blocking-pool task), takes no lock, blocks on the file system.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/file_entry.h"
#include "sites/site.h"

namespace sk {

// One local file: its last-write time in whole seconds since 1970 (UTC) and its size.
struct LocalFile {
  int64_t mtime = 0;
  uint64_t size = 0;

  bool operator==(const LocalFile&) const = default;
};

// By relative path from the site root: "/" between pieces, none at either end. No order.
using LocalScan = std::unordered_map<std::string, LocalFile>;

// One file of the remote walk: its relative path as the walk forms it and its listing entry.
struct ScanEntry {
  std::string rel;
  FileEntry entry;

  bool operator==(const ScanEntry&) const = default;
};

// Every file below `rel` in the site folder (links followed for time and size, never walked
// into), or the one file `rel` names (kept even when excluded or named "*.twpart"). Inside
// the walk, excluded names and names ending ".twpart" are skipped. What cannot be read, and
// files dated before 1970, are left out, and so is everything that is not a regular file (a
// named pipe, socket or device, also behind a link); a missing start or an unusable site
// folder gives an empty map. Never fails.
LocalScan scan_local_tree(const Site& site, const std::string& rel);

}  // namespace sk
