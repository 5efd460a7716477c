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

// Creates exactly the folder `path`, never its parents. The error is the system's text.
Status make_local_dir(const std::string& path);

// Renames `from` to `to`; an item at `to` is never replaced, also one that appears after
// the check: "«{to_text}» existiert bereits". Other errors are the system's text.
Status rename_local_item(const std::string& from, const std::string& to,
                         const std::string& to_text);

// The joined path of `rel` (slashes at both ends ignored) if an item exists there, else of
// the nearest existing folder on the way up ("/" steps up), else the site folder `base`.
std::string nearest_existing_path(const std::string& base, const std::string& rel);

}  // namespace sk
