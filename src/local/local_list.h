// The one-level listing of a local folder, as the local pane shows it. Any thread; blocks on
// the file system.
#pragma once

#include <string>
#include <vector>

#include "core/file_entry.h"
#include "core/result.h"

namespace sk {

// The entries of the folder safe_local_join(base, rel), sorted with sort_entries. The folder is
// found beneath `base` (site_root.h): one reached through a link that leads out of it fails
// with outside_site_error. Links are
// not followed: a link (to a folder or not) is a non-folder with the link entry's own size.
// Folders have size 0, times before 1970 read as 0, names that are not UTF-8 have their
// invalid bytes replaced, and `link` is always false. Entries that vanish while the folder
// is read are skipped. A folder that cannot be opened or read fails with
// "{joined path}: {system's text}".
Result<std::vector<FileEntry>> list_local_dir(const std::string& base, const std::string& rel);

}  // namespace sk
