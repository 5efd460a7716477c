// collect_remote_tree: the remote walk of a site gathered into a list of files. Runs on a
// connection the caller took from the site's pool and blocks on the network; retrying on a
// fresh connection is the caller's business.
#pragma once

#include <string>
#include <vector>

#include "ftp/connect.h"
#include "ftp/error.h"
#include "ftp/remote_tree.h"
#include "jobs/local_scan.h"
#include "sites/site.h"

namespace sk {

// Every file scan_remote_tree reports below `rel`, in the order reported. `should_continue`
// answering false ends the walk quietly with what was gathered; a failed walk gives its error
// and nothing else.
FtpResult<std::vector<ScanEntry>> collect_remote_tree(PooledConn& conn, const Site& site,
                                                      const std::string& rel,
                                                      const RemoteFolderCallback& should_continue);

}  // namespace sk
