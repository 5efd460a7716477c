// Turning a site's relative path into a local path. safe_local_join is the only way a `rel`
// from the page becomes a local path: the result is always the site folder itself or an item
// below it. exact_local_join is the way for a path that names where something is written
// (a download, a copy, the history's look at a file that arrived): it lands under exactly its
// own path or not at all. "/" is the only separator; "\" and ":" are ordinary characters of a
// name, and a piece like "C:" is a name, not a drive. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace sk {

// `base` followed by the kept pieces of `rel`. `rel` is split at "/"; empty pieces, "." and
// ".." are dropped, so a ".." never climbs. A "/" goes between the path so far and each piece
// unless the path already ends with one. `base` is used exactly as given.
std::string safe_local_join(const std::string& base, const std::string& rel);

// True when `piece` can be one name in a local folder: not empty, not "." or "..", and free
// of "/" and NUL.
bool is_local_name(std::string_view piece);

// True when `rel` without "/" at either end is empty or made only of local names.
bool is_exact_rel(const std::string& rel);

// `base` joined with `rel` (without "/" at either end) piece by piece, when `rel` names an
// item below the site folder exactly: at least one piece, each a local name. Otherwise
// "Invalid argument (os error 22)".
Result<std::string> exact_local_join(const std::string& base, const std::string& rel);

// True when no piece of `rel` survives the join, so it names the site folder itself.
bool names_site_folder(const std::string& rel);

// The answer to a delete of the site folder itself, locally or on the server.
inline constexpr const char* kSiteFolderDeleteText =
    "Der Site-Ordner selbst kann nicht gelöscht werden";

// "Ordner nicht gefunden: {local_path}": a site folder that is missing or cannot be used.
Error folder_not_found(const std::string& local_path);

// The site folder `local_path` is usable: absolute and free of NUL. Otherwise
// "Ordner nicht gefunden: {local_path}", so nothing acts in the process's working folder.
Status check_site_folder(const std::string& local_path);

// "Invalid argument (os error 22)" when `text` holds a NUL character.
Status check_no_nul(const std::string& text);
// check_no_nul for each of `texts`.
Status check_no_nul_in(const std::vector<std::string>& texts);

}  // namespace sk
