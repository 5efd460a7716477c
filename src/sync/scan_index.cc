/*
 * Collects a remote walk into a map keyed by relative path, then adds the folders that the walk
 * could not read.
 */
#include "sync/scan_index.h"

namespace sk {

Result<RemoteScan> scan_index(const TreeAccess& access, const Site& site,
                              const std::string& root_rel, const RemoteFolderCallback& on_folder) {
  RemoteScan scan;
  auto walked = walk_site_tree(access.pools, access.secrets, site, root_rel, on_folder,
                               [&](const std::string& rel, const ListedEntry& listed) {
                                 // Overwrites an earlier entry for the same path; emplace would
                                 // keep the first one instead.
                                 scan.files.insert_or_assign(rel, listed);
                               });
  if (!walked) return std::move(walked).take_error();
  scan.gaps = std::move(walked->gaps);
  return scan;
}

}  // namespace sk
