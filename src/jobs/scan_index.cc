#include "jobs/scan_index.h"

#include "jobs/remote_collect.h"

namespace sk {

FtpResult<RemoteIndex> scan_index(PooledConn& conn, const Site& site, const std::string& root_rel,
                                  const RemoteFolderCallback& on_folder) {
  auto files = collect_remote_tree(conn, site, root_rel, on_folder);
  if (!files.ok()) return files.take_error();
  RemoteIndex index;
  index.reserve(files->size());
  for (ScanEntry& file : *files) index.insert_or_assign(std::move(file.rel), std::move(file.entry));
  return index;
}

}  // namespace sk
