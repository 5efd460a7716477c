/*
 * Collects a remote walk into one list: scan_remote_tree calls back for each file, and the
 * callback appends its path and entry.
 */
#include "jobs/remote_collect.h"

namespace sk {

FtpResult<std::vector<ScanEntry>> collect_remote_tree(PooledConn& conn, const Site& site,
                                                      const std::string& rel,
                                                      const RemoteFolderCallback& should_continue) {
  std::vector<ScanEntry> files;
  FtpStatus walked = scan_remote_tree(conn, site, rel, should_continue,
                                      [&](const std::string& path, const FileEntry& entry) {
                                        files.push_back({path, entry});
                                      });
  // Files gathered before the failure go away with the local list.
  if (!walked.ok()) return std::move(walked).take_error();
  return files;
}

}  // namespace sk
