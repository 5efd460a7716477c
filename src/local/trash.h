// Moving local items to the freedesktop trash (GIO's g_file_trash, which writes the item's
// .trashinfo so the file manager can restore it). Any thread; blocks on the file system.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace sk {

// Moves every path, in order, to the trash. Every item is checked first (it exists, links
// not followed, and its parent folder resolves); when one fails the check nothing moves.
// A failure part-way leaves the items moved before it in the trash. Nothing is ever deleted
// for good: an item the trash cannot take fails the call. Errors read
// "Failed to move "{path}" to the trash: {detail}".
Status move_to_trash(const std::vector<std::string>& paths);

// move_to_trash for the items `rels` of the site folder `base`, each found beneath it
// (site_root.h) without following a link at its own name: a link on the way that leads out
// fails the call with outside_site_error before anything moves, and nothing outside moves.
Status move_site_items_to_trash(const std::string& base, const std::vector<std::string>& rels);

}  // namespace sk
