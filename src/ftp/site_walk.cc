/*
 * Walks a site's server tree over its pooled connections. scan_site_tree adapts its file callback
 * for walk_site_tree, which builds a plan for walk_site_plan. There one checkout settles the
 * remote root, and only then does walk_folders start, with a lister that checks out a connection
 * for each listing.
 */
#include "ftp/site_walk.h"

#include <utility>

#include "ftp/pool.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "ftp/retry.h"

namespace sk {

// A limit of 4 gives 3 and a limit of 1 gives 1. A limit of 0 also gives 1, where the unsigned
// subtraction would wrap to a huge count.
unsigned site_walk_fetchers(const Site& site) {
  const unsigned limit = site_connection_limit(site);
  return limit >= 2 ? limit - 1 : 1;
}

// Takes the plan by value because it fills in root and fetchers itself, overwriting what the
// caller put there; the other fields are passed on as given.
Result<WalkReport> walk_site_plan(FtpPools& pools, CredentialStore& secrets, WalkPlan plan,
                                  const RemoteFolderCallback& on_folder,
                                  const ListedFileCallback& on_file) {
  const Site& site = plan.site;
  // The remote root depends on the login folder, which a connection tells.
  Status rooted = with_pooled_conn(
      pools, secrets, site, true,
      [&](PooledConn& conn) -> FtpStatus {
        plan.root = normalize_remote_dir(conn.login_dir, site.remotePath);
        return {};
      },
      plan.cancel);
  if (!rooted) return std::move(rooted).take_error();
  plan.fetchers = site_walk_fetchers(site);
  // The connection that may hold this folder's listing, sent ahead, is preferred.
  const ChainedFolderLister list = [&](const std::string& path,
                                       const NextFolder& next) -> FolderFetch {
    // Cancel goes into the checkout as well as the plan, so that waiting for a connection can end
    // too.
    return {with_pooled_conn(
                pools, secrets, site, true,
                [&](PooledConn& conn) { return list_remote_folder(conn, path, next); }, plan.cancel,
                list_by_path_command(path)),
            false};
  };
  return walk_folders(plan, list, on_folder, on_file);
}

Result<WalkReport> walk_site_tree(FtpPools& pools, CredentialStore& secrets, const Site& site,
                                  const std::string& start_rel,
                                  const RemoteFolderCallback& on_folder,
                                  const ListedFileCallback& on_file, const CancelFlag* cancel) {
  return walk_site_plan(pools, secrets, WalkPlan{site, {}, start_rel, 1, cancel}, on_folder,
                        on_file);
}

// Passes on only listed.entry; the rest of the ListedEntry is dropped.
Result<WalkReport> scan_site_tree(FtpPools& pools, CredentialStore& secrets, const Site& site,
                                  const std::string& start_rel,
                                  const RemoteFolderCallback& on_folder,
                                  const RemoteFileCallback& on_file, const CancelFlag* cancel) {
  return walk_site_tree(
      pools, secrets, site, start_rel, on_folder,
      [&](const std::string& rel, const ListedEntry& listed) { on_file(rel, listed.entry); },
      cancel);
}

}  // namespace sk
