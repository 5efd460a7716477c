// Turning a site's relative path into a local path. safe_local_join is the only way a `rel`
// becomes a local path: the result is always the site folder itself or an item below it.
// Pure functions, any thread.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

// `base` followed by the kept pieces of `rel`. `rel` is split at "/" and "\"; empty pieces,
// ".", ".." and pieces that begin with a drive prefix ("C:") are dropped, so a ".." never
// climbs. A "/" goes between the path so far and each piece unless the path already ends
// with one. `base` is used exactly as given.
std::string safe_local_join(const std::string& base, const std::string& rel);

// True when no piece of `rel` survives the join, so it names the site folder itself.
bool names_site_folder(const std::string& rel);

// `text` without "/" at either end.
std::string trim_slashes(const std::string& text);

// The site folder `local_path` is usable: absolute and free of NUL. Otherwise
// "Ordner nicht gefunden: {local_path}", so nothing acts in the process's working folder.
Status check_site_folder(const std::string& local_path);

// "Invalid argument (os error 22)" when `text` holds a NUL character.
Status check_no_nul(const std::string& text);

}  // namespace sk
