#include "sync/mark_same.h"

#include <sys/stat.h>

#include <optional>

#include "core/os_error.h"
#include "local/local_path.h"
#include "sync/common_parent.h"
#include "sync/scan_index.h"

namespace sk {
namespace {

// The time and size of the local item at `rel`, links followed; none when it cannot be read
// or its time lies before 1970.
std::optional<LocalFile> local_file(const Site& site, const std::string& rel) {
  if (has_nul(rel)) return std::nullopt;
  const std::string path = safe_local_join(site.localPath, rel);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return LocalFile{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<uint64_t>(st.st_size)};
}

// Writes the records of the found paths; answers how many were found.
uint64_t mark_found(const Site& site, const std::vector<std::string>& rels,
                    const RemoteIndex& remote, HistoryMap& records) {
  uint64_t count = 0;
  if (remote.empty()) return 0;
  for (const std::string& rel : rels) {
    auto found = remote.find(rel);
    if (found == remote.end()) continue;
    ++count;
    auto local = local_file(site, rel);
    if (!local) continue;
    const ListedEntry& listed = found->second;
    // A recorded server time that the listing still agrees with stays, as it may be finer.
    auto old = records.find(rel);
    const int64_t rm =
        old != records.end() && old->second.rm && listed_time_unchanged(old->second.rm, listed)
            ? *old->second.rm
            : listed.entry.mtime;
    records[rel] = Rec{local->mtime, local->size, rm, listed.entry.size};
  }
  return count;
}

}  // namespace

Result<uint64_t> mark_same(const TreeAccess& access, const Site& site,
                           const std::vector<std::string>& rels) {
  if (auto st = check_site_folder(site.localPath); !st) return std::move(st).take_error();
  const std::string root = common_parent_dir(rels);
  auto remote = scan_index(access, site, root, [](const std::string&) { return true; });
  if (!remote) return std::move(remote).take_error();

  uint64_t count = 0;
  Status saved = change_sync_history(
      access.data_dir, access.history_lock, site.id,
      [&](HistoryMap& records) { count = mark_found(site, rels, remote->files, records); });
  if (!saved) return std::move(saved).take_error();
  return count;
}

}  // namespace sk
