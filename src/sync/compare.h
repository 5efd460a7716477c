// compare_trees: the comparison of a site's local and remote trees below one folder against
// the site's sync history, giving each file one of ten status words. Runs on a blocking-pool
// thread; blocks on the file system and the network; takes the history lock for the
// classification and the save.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "sites/site.h"
#include "sync/compare_rows.h"
#include "sync/tree_access.h"

namespace sk {

// Told "scan" with each remote folder's relative path before it is listed, and "done" with
// the empty text once the comparison has succeeded (the history lock is still held then).
using CompareProgress = std::function<void(const std::string& kind, const std::string& rel)>;

// The rows of every file below `rel` (none: the site root) on either side, in byte order of
// their paths, with a row for each folder either side could not read whole (see CompareRow).
// The remote walk lists folders over the site's transfer connections at once; the
// history is loaded, its missing server times filled in and saved whole, also when nothing
// changed. Errors: the site folder's, the checkout's or the walk's text, or the save's text
// (then no "done" is told).
Result<std::vector<CompareRow>> compare_trees(const TreeAccess& access, const Site& site,
                                              const std::optional<std::string>& rel,
                                              const CompareProgress& progress);

}  // namespace sk
