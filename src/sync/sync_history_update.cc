// The writers of the sync history that change records: the one read-change-write, a job's
// updates and the pruning after a remote deletion. Declared in sync/sync_history.h.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "core/mutex.h"
#include "core/os_error.h"
#include "core/slash_path.h"
#include "core/unique_fd.h"
#include "local/local_path.h"
#include "sync/sync_history.h"

namespace sk {
namespace {

using Kind = HistoryUpdate::Kind;

// Applies one update to the map. An upload stamped with time 100 and size 7 gives {100, 7, none,
// 7}; a download with the same stamp and a listing time of 90 gives {100, 7, 90, 7}.
void apply_update(HistoryMap& records, const HistoryUpdate& u) {
  if (u.kind == Kind::Forget) {
    records.erase(u.rel);
    return;
  }
  if (!u.stamp || u.stamp->mtime < 0) return;
  // The stamp's size fills both the local and the remote size. The server time starts as none, and
  // an upload leaves it so.
  Rec rec{u.stamp->mtime, u.stamp->size, std::nullopt, u.stamp->size};
  if (u.kind == Kind::Downloaded && u.entry) rec.rm = u.entry->mtime;
  records[u.rel] = rec;
}

// Syncs each file system that holds a downloaded file once, through the folder of the first
// download found on it. Answers the first failure; the rest are still synced.
Status sync_downloads(const Site& site, const std::vector<HistoryUpdate>& updates,
                      const SyncFileSystem& sync) {
  std::map<uint64_t, std::string> folders;  // by device
  for (const HistoryUpdate& u : updates) {
    // A download without a stamp names no device; apply_update writes no record for it either, so
    // nothing depends on syncing it.
    if (u.kind != Kind::Downloaded || !u.stamp || folders.contains(u.stamp->device)) continue;
    const std::string path = safe_local_join(site.localPath, u.rel);
    folders.emplace(u.stamp->device, std::filesystem::path(path).parent_path().string());
  }
  // Starts as success, which is also the answer when there are no downloads to sync.
  Status first;
  for (const auto& [device, folder] : folders) {
    Status synced = sync(folder);
    if (!synced && first) first = std::move(synced);
  }
  return first;
}

}  // namespace

Status sync_file_system(const std::string& folder) {
  // c_str() is read up to the first NUL, so without this check open would be given a shortened
  // path.
  if (has_nul(folder)) return fail(invalid_argument_text());
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return last_os_error();
  // syncfs flushes the whole file system that holds the open descriptor, so one folder on it is
  // enough.
  if (::syncfs(dir.get()) != 0) return last_os_error();
  return {};
}

Status change_sync_history(const std::filesystem::path& data_dir, Mutex& history_lock,
                           const std::string& site_id,
                           const std::function<void(HistoryMap& records)>& change) {
  // Held until the function returns, so the save in the return statement still runs under it.
  // `change` runs under it as well and must not take the history lock itself.
  MutexLock lock(history_lock);
  SyncHistory history = load_sync_history(data_dir, site_id);
  change(history.records);
  return save_sync_history(history);
}

void record_sync_history(const std::filesystem::path& data_dir, Mutex& history_lock,
                         const Site& site, const std::vector<HistoryUpdate>& updates,
                         const std::function<void(const std::string&)>& report_error,
                         const SyncFileSystem& sync) {
  if (updates.empty()) return;
  // Runs before change_sync_history takes the lock, so other writers of the history do not wait
  // for a slow flush.
  const Status synced = sync_downloads(site, updates, sync);
  if (!synced) report_error(sync_history_error(synced.error()));
  const Status saved =
      change_sync_history(data_dir, history_lock, site.id, [&](HistoryMap& records) {
        for (const HistoryUpdate& u : updates) {
          // After a failed sync only the downloads are passed over; uploads and forgets do not
          // rely on freshly written local data.
          if (!synced && u.kind == Kind::Downloaded) continue;
          apply_update(records, u);
        }
      });
  if (!saved) report_error(sync_history_error(saved.error()));
}

Status prune_sync_history(const std::filesystem::path& data_dir, Mutex& history_lock,
                          const std::string& site_id, const std::string& rel) {
  const std::string key = trim_slashes(rel);
  // The added slash keeps siblings apart: pruning "/a/b/" removes "a/b" and "a/b/c" but leaves
  // "a/bc".
  const std::string below = key + "/";
  return change_sync_history(data_dir, history_lock, site_id, [&](HistoryMap& records) {
    std::erase_if(records, [&](const auto& item) {
      // compare clips its count to the key's length, so a key shorter than the prefix simply
      // compares unequal.
      return item.first == key || item.first.compare(0, below.size(), below) == 0;
    });
  });
}

}  // namespace sk
