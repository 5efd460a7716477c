// The writers of the sync history that change records: a job's updates and the pruning
// after a remote deletion. Declared in jobs/sync_history.h.
#include <sys/stat.h>

#include "core/os_error.h"
#include "jobs/sync_history.h"
#include "local/local_path.h"

namespace sk {
namespace {

struct LocalState {
  int64_t mtime;
  uint64_t size;
};

// The local file's time and size, links followed; none when `rel` does not name it exactly,
// when it cannot be read or when its time lies before 1970.
std::optional<LocalState> local_state(const Site& site, const std::string& rel) {
  if (!check_site_folder(site.localPath).ok()) return std::nullopt;
  auto path = exact_local_join(site.localPath, rel);
  struct stat st;
  if (!path || ::stat(path->c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return LocalState{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<uint64_t>(st.st_size)};
}

void apply_update(HistoryMap& records, const Site& site, const HistoryUpdate& u) {
  if (u.kind == HistoryUpdate::Kind::Forget) {
    records.erase(u.rel);
    return;
  }
  auto local = local_state(site, u.rel);
  if (!local) return;
  Rec rec{local->mtime, local->size, std::nullopt, local->size};
  if (u.kind == HistoryUpdate::Kind::Downloaded && u.entry) rec.rm = u.entry->mtime;
  records[u.rel] = rec;
}

}  // namespace

void record_sync_history(const std::filesystem::path& data_dir, std::mutex& history_lock,
                         const Site& site, const std::vector<HistoryUpdate>& updates,
                         const std::function<void(const std::string&)>& report_error) {
  if (updates.empty()) return;
  std::lock_guard<std::mutex> lock(history_lock);
  SyncHistory history = load_sync_history(data_dir, site.id);
  for (const HistoryUpdate& u : updates) apply_update(history.records, site, u);
  if (auto st = save_sync_history(history); !st) report_error("Sync-Historie: " + st.error());
}

Status prune_sync_history(const std::filesystem::path& data_dir, std::mutex& history_lock,
                          const std::string& site_id, const std::string& rel) {
  const std::string key = trim_slashes(rel);
  const std::string below = key + "/";
  std::lock_guard<std::mutex> lock(history_lock);
  SyncHistory history = load_sync_history(data_dir, site_id);
  std::erase_if(history.records, [&](const auto& item) {
    return item.first == key || item.first.compare(0, below.size(), below) == 0;
  });
  return save_sync_history(history);
}

}  // namespace sk
