/*
 * Gathers a site's remote files into one list: the walk calls back for each file, and its unread
 * folders are moved in after it has returned.
 */
#include "sync/remote_collect.h"

#include <algorithm>

namespace sk {

Result<RemoteFiles> collect_remote_tree(FtpPools& pools, CredentialStore& secrets, const Site& site,
                                        const std::string& rel,
                                        const RemoteFolderCallback& should_continue,
                                        const CancelFlag* cancel) {
  RemoteFiles found;
  auto walked = scan_site_tree(
      pools, secrets, site, rel, should_continue,
      [&](const std::string& path, const FileEntry& entry) {
        found.files.push_back({path, entry});
      },
      cancel);
  if (!walked) return std::move(walked).take_error();
  found.gaps = std::move(walked->gaps);
  // Plain byte order, not folder order: "a-b" sorts before "a/c", since "-" is 0x2D and "/" is
  // 0x2F.
  std::sort(found.files.begin(), found.files.end(),
            [](const ScanEntry& a, const ScanEntry& b) { return a.rel < b.rel; });
  return found;
}

}  // namespace sk
