/*
 * Scans a site's local tree and then its server tree, classifies every path against the stored
 * sync history, and saves that history again because classifying can fill in missing server times.
 */
#include "jobs/compare.h"

#include "core/mutex.h"
#include "ftp/retry.h"
#include "jobs/local_scan.h"
#include "jobs/scan_index.h"
#include "local/local_path.h"

namespace sk {

Result<std::vector<CompareRow>> compare_trees(const TreeAccess& access, const Site& site,
                                              const std::optional<std::string>& rel,
                                              const CompareProgress& progress) {
  if (auto st = check_site_folder(site.localPath); !st) return std::move(st).take_error();
  const std::string root = rel.value_or(std::string());
  const LocalScan local = scan_local_tree(site, root);
  auto remote = with_pooled_conn(access.pools, access.secrets, site, false, [&](PooledConn& conn) {
    return scan_index(conn, site, root, [&](const std::string& folder) {
      progress("scan", folder);
      return true;
    });
  });
  if (!remote) return std::move(remote).take_error();

  // Held from load to save, so another holder of this lock cannot change the history in between;
  // taken only after the scans, which may be slow.
  MutexLock lock(access.history_lock);
  SyncHistory history = load_sync_history(access.data_dir, site.id);
  std::vector<CompareRow> rows = compare_indexes(local, *remote, history.records);
  // A failed save discards the finished rows too, and "done" is not reported.
  if (auto st = save_sync_history(history); !st) return std::move(st).take_error();
  progress("done", std::string());
  return rows;
}

}  // namespace sk
