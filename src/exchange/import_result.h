// What all three imports share: their answer ImportResult, and the comparison of local
// folders by their normalised form, which matches folders written on Windows ("C:/Web/Shop/"
// and "c:\web\shop" are the same folder). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sites/site.h"

namespace sk {

struct ImportResult {
  uint64_t added = 0;
  uint64_t updated = 0;
  uint64_t skipped = 0;
};

// {"added":n,"updated":n,"skipped":n}
std::string import_result_json(const ImportResult& result);

// White space trimmed at both ends, trailing "\" and "/" removed, "/" turned into "\", then
// the full Unicode lower case.
std::string normalize_local_path(std::string_view path);

// The first site with exactly this id.
std::optional<size_t> find_site_index_by_id(const std::vector<Site>& sites, std::string_view id);

// The first site whose normalised localPath equals that of `path`; a path that normalises to
// the empty text matches nothing.
std::optional<size_t> find_site_index_by_path(const std::vector<Site>& sites,
                                              std::string_view path);

}  // namespace sk
