// delete_site_folder: deletes a folder of a site's server tree with all it holds. The folder
// is walked first over the shared folder queue (walk_site_plan as a deletion's walk: no
// exclusion rule; links are removed, never entered), then its files and links are removed
// with DELE and its folders with RMD, deepest first, on one pooled browse connection under
// the retry routine (a retry goes on with the item that broke). What the server refuses does
// not end it: the rest is still removed. Blocking-pool tasks; blocks on the network.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "ftp/pools.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

// The refusals in order, none when everything is gone: first the folders the walk could not
// read ("Ordner nicht lesbar: /{rel}: {reply}", or below the depth bound), then each item the
// server would not remove ("/{rel}: {reply}"). An error: the checkout's, the folder's own
// listing's, or the retry routine's (run_with_pooled_conn).
Result<std::vector<std::string>> delete_site_folder(FtpPools& pools, CredentialStore& secrets,
                                                    const Site& site, const std::string& rel);

}  // namespace sk
