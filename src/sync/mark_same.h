// mark_same: records chosen files as equal on both sides, without a transfer, by writing a
// fresh sync-history record from each side's current state. Runs on a blocking-pool thread;
// blocks on the network and the file system; takes the history lock for the load and save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "sites/site.h"
#include "sync/tree_access.h"

namespace sk {

// Walks the server from common_parent_dir(rels) over the site's connections (scan_index;
// paths below a folder it could not read are not found), then, under the history lock, gives every
// path of `rels` that the walk found as a file (by exact text) the record {local time, local size,
// listed time, listed size}, where a recorded server time that agrees with the listed one at the
// listing's precision is kept (see listed_time_unchanged). A found path counts even when its local
// file cannot be read (it then gets no record). The history is saved whole, also when nothing was
// written. Answers how many paths were found, or the site folder's, the checkout's, the walk's or
// the save's error text.
Result<uint64_t> mark_same(const TreeAccess& access, const Site& site,
                           const std::vector<std::string>& rels);

}  // namespace sk
