// Changes and look-ups in a site's local folder: create one folder, rename without ever
// replacing, find the nearest existing item on the way up. Any thread; each blocks on the
// file system and makes one change or none.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

// An item exists at `path` (links are followed).
bool local_item_exists(const std::string& path);

// A folder exists at `path` (links are followed).
bool local_folder_exists(const std::string& path);

// Creates exactly the folder `rel` beneath the site folder `base`, never its parents. A link
// on the way that leads out fails with outside_site_error; other errors are the system's text.
Status make_local_dir(const std::string& base, const std::string& rel);

// Renames the item `from` to `to`, both beneath the site folder `base` (a link at either name
// is moved as the link itself; a link on the way that leads out fails with
// outside_site_error). An item at `to` is never replaced, also one that appears after the
// check: "«{to}» existiert bereits". Other errors are the system's text.
Status rename_local_item(const std::string& base, const std::string& from, const std::string& to);

// The joined path of `rel` (slashes at both ends ignored) if an item exists there, else of
// the nearest existing folder on the way up ("/" steps up), else the site folder `base`.
std::string nearest_existing_path(const std::string& base, const std::string& rel);

}  // namespace sk
