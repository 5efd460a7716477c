// common_parent_dir: the folder from which one remote walk reaches every path of a list, used
// by mark-same and by the download scan of a sync job. A pure function, any thread.
#pragma once

#include <string>
#include <vector>

namespace sk {

// The deepest folder (a relative path) that holds all `rels`: each path loses the "/" at its
// ends and its last component, its parent is split at "/" (empty pieces dropped), and the
// longest run of leading components that all parents share, compared exactly, is joined with
// "/". The empty text (the site root) for an empty list, for a path without a parent, or when
// the first components already differ.
std::string common_parent_dir(const std::vector<std::string>& rels);

}  // namespace sk
