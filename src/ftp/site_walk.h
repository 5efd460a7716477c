// walk_site_tree: the walk of walk_folders (ftp/remote_walk.h) over a site's pooled
// connections: up to the site's connection count less the one kept free for browsing list
// folders at once, each listing on a transfer checkout under the retry routine. Every walk
// of a server tree in the jobs and the comparison goes through here. Job threads and
// blocking-pool tasks; blocks on the network and on the pool.
#pragma once

#include <string>

#include "core/result.h"
#include "ftp/io_wait.h"
#include "ftp/pools.h"
#include "ftp/remote_walk.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

// How many listings a walk of `site` runs at once: its connection limit less one, at least one.
unsigned site_walk_fetchers(const Site& site);

// The walk below `start_rel` under the site's remote root. With `cancel` (a job's flag) the
// checkouts, every listing and the walk's own waits end soon after it is set; the walk then
// ends quietly with what it has. A failed checkout or a failed start folder is the walk's error.
Result<WalkReport> walk_site_tree(FtpPools& pools, CredentialStore& secrets, const Site& site,
                                  const std::string& start_rel,
                                  const RemoteFolderCallback& on_folder,
                                  const ListedFileCallback& on_file,
                                  const CancelFlag* cancel = nullptr);

// The plan of walk_site_tree, for a caller that sets more of it (a deletion's walk).
Result<WalkReport> walk_site_plan(FtpPools& pools, CredentialStore& secrets, WalkPlan plan,
                                  const RemoteFolderCallback& on_folder,
                                  const ListedFileCallback& on_file);

// The same walk, without each file's time precision.
Result<WalkReport> scan_site_tree(FtpPools& pools, CredentialStore& secrets, const Site& site,
                                  const std::string& start_rel,
                                  const RemoteFolderCallback& on_folder,
                                  const RemoteFileCallback& on_file,
                                  const CancelFlag* cancel = nullptr);

}  // namespace sk
