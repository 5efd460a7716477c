// collect_remote_tree: the remote walk of a site gathered into a list of files, over the
// site's pooled connections (ftp/site_walk.h). Job threads; blocks on the network.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "ftp/pools.h"
#include "ftp/site_walk.h"
#include "secrets/credential_store.h"
#include "sites/site.h"
#include "sync/local_scan.h"

namespace sk {

// The files of a walk, in ascending byte order of `rel`, and the folders it could not read.
struct RemoteFiles {
  std::vector<ScanEntry> files;
  std::vector<WalkGap> gaps;
};

// Every file the walk finds below `rel`. `should_continue` answering false, or a cancel,
// ends the walk quietly with what was gathered; a failed walk (its start folder, a checkout)
// gives its error and nothing else.
Result<RemoteFiles> collect_remote_tree(FtpPools& pools, CredentialStore& secrets, const Site& site,
                                        const std::string& rel,
                                        const RemoteFolderCallback& should_continue,
                                        const CancelFlag* cancel = nullptr);

}  // namespace sk
