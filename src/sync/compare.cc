#include "sync/compare.h"

#include "local/local_path.h"
#include "sync/local_scan.h"
#include "sync/scan_index.h"

namespace sk {

Result<std::vector<CompareRow>> compare_trees(const TreeAccess& access, const Site& site,
                                              const std::optional<std::string>& rel,
                                              const CompareProgress& progress) {
  if (auto st = check_site_folder(site.localPath); !st) return std::move(st).take_error();
  const std::string root = rel.value_or(std::string());
  const LocalTree local = scan_local_folders(site, root);
  auto remote = scan_index(access, site, root, [&](const std::string& folder) {
    progress("scan", folder);
    return true;
  });
  if (!remote) return std::move(remote).take_error();

  std::vector<CompareRow> rows;
  Status saved =
      change_sync_history(access.data_dir, access.history_lock, site.id, [&](HistoryMap& records) {
        rows = compare_indexes(local.files, remote->files, records, local.gaps, remote->gaps);
      });
  if (!saved) return std::move(saved).take_error();
  progress("done", std::string());
  return rows;
}

}  // namespace sk
