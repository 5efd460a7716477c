// The exclusion rule of the recursive walks: whether an item's own name matches one of the
// built-in names or one of the site's patterns. One-level listings apply none.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sk {

// True when `name` (the last component of a path) is excluded by the built-in names
// (".git", "node_modules", "_notes", ".DS_Store", "Thumbs.db", "desktop.ini") or `patterns`.
bool is_excluded(std::string_view name, const std::vector<std::string>& patterns);

// The test of one pattern against a name already lower-cased: equal after trimming and
// lower-casing the pattern, or, for a pattern that starts with "." and holds no other ".",
// a name that ends with it.
bool pattern_matches(std::string_view lowered_name, std::string_view pattern);

}  // namespace sk
