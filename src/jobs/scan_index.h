// scan_index: the remote walk of a comparison or a marking, gathered into a map by relative
// path. Runs on a connection the caller holds and blocks on the network; caller's thread.
#pragma once

#include <string>

#include "ftp/connect.h"
#include "ftp/error.h"
#include "ftp/remote_tree.h"
#include "jobs/compare_rows.h"
#include "sites/site.h"

namespace sk {

// Every file below `root_rel` that scan_remote_tree delivers, by its relative path (a path
// delivered twice keeps its later entry). `on_folder` sees each folder before it is listed;
// a false answer ends the walk successfully with what was found so far. A failed walk gives
// its error and no map.
FtpResult<RemoteIndex> scan_index(PooledConn& conn, const Site& site, const std::string& root_rel,
                                  const RemoteFolderCallback& on_folder);

}  // namespace sk
