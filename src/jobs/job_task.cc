/*
 * Builds the plain task values of a job's queue and derives from a finished task its side, queue
 * key, folder and sync-history report. The builders share one helper and fill in only what their
 * kind adds. The side follows from the kind alone, and the key and the "fs-changed" event both
 * build on it.
 */
#include "jobs/job_task.h"

#include <utility>

#include "core/slash_path.h"

namespace sk {
namespace {

using Kind = JobTask::Kind;

// Leaves `entry` empty and `forget` false; the download and delete builders set them afterwards.
JobTask make(Kind kind, std::string source, std::string target) {
  JobTask t;
  t.kind = kind;
  t.source = std::move(source);
  t.target = std::move(target);
  return t;
}

}  // namespace

JobTask upload_task(std::string local_rel, std::string remote_rel) {
  return make(Kind::Upload, std::move(local_rel), std::move(remote_rel));
}
JobTask download_task(std::string remote_rel, std::string local_rel,
                      std::optional<FileEntry> entry) {
  JobTask t = make(Kind::Download, std::move(remote_rel), std::move(local_rel));
  t.entry = std::move(entry);
  return t;
}
JobTask copy_local_task(std::string source_rel, std::string target_rel) {
  return make(Kind::CopyLocal, std::move(source_rel), std::move(target_rel));
}
JobTask copy_remote_task(std::string source_rel, std::string target_rel) {
  return make(Kind::CopyRemote, std::move(source_rel), std::move(target_rel));
}
JobTask upload_path_task(std::string local_path, std::string remote_rel) {
  return make(Kind::UploadPath, std::move(local_path), std::move(remote_rel));
}
JobTask copy_path_task(std::string local_path, std::string local_rel) {
  return make(Kind::CopyPath, std::move(local_path), std::move(local_rel));
}
JobTask delete_local_task(std::string rel, bool forget) {
  // A delete keeps its path in `target`, so its key and folder are derived just as for a transfer.
  JobTask t = make(Kind::DeleteLocal, "", std::move(rel));
  t.forget = forget;
  return t;
}
JobTask delete_remote_task(std::string rel, bool forget) {
  JobTask t = make(Kind::DeleteRemote, "", std::move(rel));
  t.forget = forget;
  return t;
}

// Kinds not listed count as local, so a new kind that writes to the server must be added here, or
// its key and its event would name the wrong side.
const char* target_side(const JobTask& task) {
  switch (task.kind) {
    case Kind::Upload:
    case Kind::CopyRemote:
    case Kind::UploadPath:
    case Kind::DeleteRemote:
      return "remote";
    default:
      return "local";
  }
}

// Kind and source stay out of the key: an upload to "a/b.txt" and a server delete of "a/b.txt"
// both give "remote:a/b.txt", while a download to that path gives "local:a/b.txt".
std::string queue_key(const JobTask& task) {
  return std::string(target_side(task)) + ":" + task.target;
}

std::string target_dir(const JobTask& task) {
  return before_last_piece(task.target);
}

std::optional<HistoryUpdate> history_update_of(const JobTask& task,
                                               const std::optional<FileStamp>& stamp) {
  using HK = HistoryUpdate::Kind;
  switch (task.kind) {
    case Kind::Upload:
      // The report carries a single path for both sides, so an upload of "a.txt" to "b.txt"
      // reports nothing.
      if (task.source == task.target && stamp)
        return HistoryUpdate{HK::Uploaded, task.target, {}, stamp};
      return std::nullopt;
    case Kind::Download:
      if (task.source == task.target && stamp)
        return HistoryUpdate{HK::Downloaded, task.target, task.entry, stamp};
      return std::nullopt;
    case Kind::DeleteLocal:
    case Kind::DeleteRemote:
      if (task.forget) return HistoryUpdate{HK::Forget, task.target, {}, {}};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace sk
