// The sync history of a site: per file, what both sides looked like the last time they were
// known to agree. One compact JSON file per site in the "sync" folder of the data folder.
// Every writer holds the one history lock from before the load until after the save; the
// functions here take it only where they say so. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/file_entry.h"
#include "core/mutex.h"
#include "core/result.h"
#include "sites/site.h"
#include "sync/file_stamp.h"

namespace sk {

// The baseline of one file.
struct Rec {
  int64_t lm = 0;             // local modification time, seconds since 1970 (UTC)
  uint64_t ls = 0;            // local size in bytes
  std::optional<int64_t> rm;  // the server listing's time; none when not recorded
  uint64_t rs = 0;            // remote size in bytes

  bool operator==(const Rec&) const = default;
};

using HistoryMap = std::unordered_map<std::string, Rec>;  // by relative path

struct SyncHistory {
  std::filesystem::path path;  // empty for a site id that names no file
  HistoryMap records;
};

// What a job worker reports after a task.
struct HistoryUpdate {
  enum class Kind { Uploaded, Downloaded, Forget };
  Kind kind = Kind::Uploaded;
  std::string rel;
  std::optional<FileEntry> entry;  // Downloaded: the file's listing entry, if known
  std::optional<FileStamp> stamp;  // Uploaded, Downloaded: the local file as transferred
};

// data_dir/sync/{site_id}.json, or empty when the id is empty or holds "/", "\", ":" or NUL.
std::filesystem::path sync_history_path(const std::filesystem::path& data_dir,
                                        const std::string& site_id);

// The records of a history file's text, or none when the text is not exactly such a file:
// one object of records, each {"lm","ls","rm","rs"} (other members ignored, "rm" may be
// missing or null) or [lm,ls,rm,rs]. A member given twice, a missing member, a number out
// of its member's range or anything after the value makes the whole text unreadable.
std::optional<HistoryMap> parse_sync_history(std::string_view text);

// The compact JSON of `records`, sorted by relative path; "{}" when empty.
std::string sync_history_json(const HistoryMap& records);

// The history of a site; a missing, unreadable or malformed file gives an empty one.
SyncHistory load_sync_history(const std::filesystem::path& data_dir, const std::string& site_id);

// Writes the whole file (temporary file, then rename), creating the "sync" folder. A history
// without a path writes nothing. The error is the system's text.
Status save_sync_history(const SyncHistory& history);

// The line a failed sync or save of the history is reported with: "Sync-Historie: {text}".
std::string sync_history_error(const std::string& text);

// Makes everything written to the file system that holds `folder` durable. The seam through
// which the history's writer reaches the disk, so tests can watch the order of its steps.
using SyncFileSystem = std::function<Status(const std::string& folder)>;

// The real one: syncfs(2) on the folder. The error is the system's text.
Status sync_file_system(const std::string& folder);

// Applies a job's updates in order, under `history_lock`, and saves the file even when
// nothing changed; without updates nothing is read or written. Uploaded and Downloaded write
// the stamp they carry, taken when the file was transferred; the local file is not looked at
// again, and an update without a stamp, or with one dated before 1970, keeps the file's
// record. Before the lock is taken, `sync` runs once for each file system that holds a
// downloaded file, so the history never names a download that is not yet on disk; when it
// fails, the downloads keep their records. A failed sync or save is reported through
// `report_error` as sync_history_error gives it.
void record_sync_history(const std::filesystem::path& data_dir, Mutex& history_lock,
                         const Site& site, const std::vector<HistoryUpdate>& updates,
                         const std::function<void(const std::string&)>& report_error,
                         const SyncFileSystem& sync = sync_file_system);

// The one read-change-write of a site's history: under `history_lock`, loads it, lets
// `change` work on its records and saves the file, whether or not anything changed. The
// error is the save's.
Status change_sync_history(const std::filesystem::path& data_dir, Mutex& history_lock,
                           const std::string& site_id,
                           const std::function<void(HistoryMap& records)>& change);

// After a remote deletion of `rel`: under `history_lock`, removes the record of `rel` (with
// "/" trimmed from both ends) and every record below it, and saves the file.
Status prune_sync_history(const std::filesystem::path& data_dir, Mutex& history_lock,
                          const std::string& site_id, const std::string& rel);

}  // namespace sk
