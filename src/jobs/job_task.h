// JobTask: one task of a job's queue, one of eight kinds, with its target side and path (its
// queue key, its label in `current` and in `errors`, and the folder of its "fs-changed"
// event) and the sync-history report it makes when it succeeds. Plain values, any thread.
#pragma once

#include <optional>
#include <string>

#include "core/file_entry.h"
#include "sync/file_stamp.h"
#include "sync/sync_history.h"

namespace sk {

struct JobTask {
  enum class Kind {
    Upload,        // site file `source` (local rel) to `target` (remote rel)
    Download,      // `source` (remote rel) to `target` (local rel), with the listing `entry`
    CopyLocal,     // site file `source` to `target`, both local rels
    CopyRemote,    // server file `source` to `target`, both remote rels
    UploadPath,    // the absolute local path `source` to `target` (remote rel)
    CopyPath,      // the absolute local path `source` to `target` (local rel)
    DeleteLocal,   // `target` in the site folder to the trash; `source` is unused
    DeleteRemote,  // the server file `target`; `source` is unused
  };
  Kind kind = Kind::Upload;
  std::string source;
  std::string target;
  std::optional<FileEntry> entry;  // Download only
  bool forget = false;             // the deletes only: drop the history record afterwards
};

JobTask upload_task(std::string local_rel, std::string remote_rel);
JobTask download_task(std::string remote_rel, std::string local_rel,
                      std::optional<FileEntry> entry);
JobTask copy_local_task(std::string source_rel, std::string target_rel);
JobTask copy_remote_task(std::string source_rel, std::string target_rel);
JobTask upload_path_task(std::string local_path, std::string remote_rel);
JobTask copy_path_task(std::string local_path, std::string local_rel);
JobTask delete_local_task(std::string rel, bool forget);
JobTask delete_remote_task(std::string rel, bool forget);

// "local" or "remote".
const char* target_side(const JobTask& task);
// "{side}:{target}": a second task with the same key is dropped by the queue.
std::string queue_key(const JobTask& task);
// The folder part of the target: the text before its last "/", or "" when it has none.
std::string target_dir(const JobTask& task);
// What the sync history learns when the task succeeded, `stamp` being the local file as its
// transfer left it: an upload or download whose two rels are equal and that has a stamp, or
// a delete with `forget`; none otherwise.
std::optional<HistoryUpdate> history_update_of(const JobTask& task,
                                               const std::optional<FileStamp>& stamp);

}  // namespace sk
