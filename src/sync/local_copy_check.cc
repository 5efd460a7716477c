#include "sync/local_copy_check.h"

#include <sys/stat.h>

namespace sk {

std::optional<LocalCopy> local_copy_at(const std::string& local_path) {
  struct stat st;
  if (::stat(local_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return LocalCopy{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<uint64_t>(st.st_size)};
}

bool local_copy_changed(const LocalCopy& copy, const Rec* record, uint64_t server_size) {
  if (!record) return copy.size != server_size;
  return copy.size != record->ls || copy.mtime != record->lm;
}

bool local_copy_changed_since_transfer(const std::filesystem::path& data_dir,
                                       const std::string& site_id, const std::string& rel,
                                       const std::string& local_path, uint64_t server_size) {
  auto copy = local_copy_at(local_path);
  if (!copy) return false;
  SyncHistory history = load_sync_history(data_dir, site_id);
  auto found = history.records.find(rel);
  return local_copy_changed(*copy, found != history.records.end() ? &found->second : nullptr,
                            server_size);
}

}  // namespace sk
