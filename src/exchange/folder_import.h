// The folder import: every plain subfolder of a root that no site covers yet becomes a site
// named after the folder (also its FTP host). Works on a site list the caller holds locked;
// reads the file system. Any thread.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "exchange/import_result.h"
#include "sites/site.h"

namespace sk {

// The names of the folders in `root` that are neither links nor anything but folders, in byte
// order; entries that cannot be read are passed over. Names that are not UTF-8 get U+FFFD.
// The error is "{root}: {system text}".
Result<std::vector<std::string>> plain_subfolders(const std::string& root);

// Appends a site for each of the subfolder `names` of `root` (as plain_subfolders lists them)
// whose name begins neither with "." nor "_" and whose folder (or a folder inside it) no site
// has, then sorts the list. "updated" is 0; "skipped" counts the folders already covered and
// those whose name holds a control character. Each folder is one look-up.
ImportResult add_folder_sites(std::vector<Site>& sites, const std::string& root,
                              const std::vector<std::string>& names);

}  // namespace sk
