// scan_index: the remote walk of a comparison or a marking, gathered into a map by relative
// path, over the site's pooled connections (ftp/site_walk.h). Caller's thread (a
// blocking-pool task); blocks on the network.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "ftp/site_walk.h"
#include "sites/site.h"
#include "sync/compare_rows.h"
#include "sync/tree_access.h"

namespace sk {

// The files of a walk by relative path, and the folders it could not read.
struct RemoteScan {
  RemoteIndex files;
  std::vector<WalkGap> gaps;
};

// Every file below `root_rel` that the walk delivers, by its relative path (a path delivered
// twice keeps its later entry). `on_folder` sees each folder before its files are delivered;
// a false answer ends the walk successfully with what was found so far. A failed walk (its
// start folder, a checkout) gives its error and no map.
Result<RemoteScan> scan_index(const TreeAccess& access, const Site& site,
                              const std::string& root_rel, const RemoteFolderCallback& on_folder);

}  // namespace sk
