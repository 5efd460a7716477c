/*
 * Collects a remote walk into a map keyed by relative path, filled by the callback given to
 * walk_remote_tree.
 */
#include "jobs/scan_index.h"

namespace sk {

FtpResult<RemoteIndex> scan_index(PooledConn& conn, const Site& site, const std::string& root_rel,
                                  const RemoteFolderCallback& on_folder) {
  RemoteIndex index;
  FtpStatus walked = walk_remote_tree(conn, site, root_rel, on_folder,
                                      [&](const std::string& rel, const ListedEntry& listed) {
                                        // Plain insert would keep the earlier entry of a repeated
                                        // path.
                                        index.insert_or_assign(rel, listed);
                                      });
  if (!walked.ok()) return std::move(walked).take_error();
  return index;
}

}  // namespace sk
