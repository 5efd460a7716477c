// The flat file maps of a site's trees: scan_local_tree walks the local folder below a `rel`
// and gives every file with its time and size; ScanEntry is one file found by the remote
// walk (see sync/remote_collect.h). Folders are walked, never reported. Runs on the caller's
// thread (a job thread or a blocking-pool task), takes no lock, blocks on the file system.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file_entry.h"
#include "ftp/remote_walk.h"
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

// The local walk's files and the folders it could not read: one that cannot be opened or
// read to its end, and the folders below the depth bound that remote walks share
// (kTreeDepthLimit levels below the start). Gaps are in ascending byte order of `rel`.
struct LocalTree {
  LocalScan files;
  std::vector<WalkGap> gaps;
};

// Every file below `rel` in the site folder (links followed for time and size, never walked
// into), or the one file `rel` names (kept even when excluded or named "*.twpart"). Inside
// the walk, excluded names and names ending ".twpart" are skipped. A file that cannot be
// read, and files dated before 1970, are left out, and so is everything that is not a
// regular file (a named pipe, socket or device, also behind a link); a missing start or an
// unusable site folder gives an empty tree, a start that cannot be looked at a gap. Never
// fails.
LocalTree scan_local_folders(const Site& site, const std::string& rel);

// The files of scan_local_folders alone.
LocalScan scan_local_tree(const Site& site, const std::string& rel);

}  // namespace sk
