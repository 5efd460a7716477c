// What all three imports share: their answer ImportResult, and the comparison of local
// folders by their normalised form, which matches folders written on Windows ("C:/Web/Shop/"
// and "c:\web\shop" are the same folder). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "sites/site.h"

namespace sk {

struct ImportResult {
  uint64_t added = 0;
  uint64_t updated = 0;
  uint64_t skipped = 0;
};

// An import file may be at most this large: an export of thousands of sites, or a registry
// with thousands of site definitions, stays far below it.
inline constexpr uint64_t kMaxImportFileBytes = uint64_t(64) << 20;
inline constexpr const char* kImportFileTooLargeText = "Importdatei ist zu groß";

// The whole import file at `path` when it is a regular file within kMaxImportFileBytes
// (opened without blocking, so a named pipe or device fails at once). Errors:
// kImportFileTooLargeText, else "{path}: {text}" with "Keine reguläre Datei" or the system's.
Result<std::string> read_import_file(const std::string& path);

// True when the site's host, user and paths can be what they name: none holds a control
// character (NUL included). An import refuses a site that fails this and counts it skipped.
bool has_usable_values(const Site& site);

// Normalised local folder -> index into a site list, so an import looks each folder up once.
class SiteFolderIndex {
 public:
  explicit SiteFolderIndex(const std::vector<Site>& sites);
  // The first site with this normalised folder; none for a folder that normalises to "".
  std::optional<size_t> find(std::string_view path) const;
  // Records that `sites[index]` has the folder `path` (the first one stays).
  void add(std::string_view path, size_t index);

 private:
  std::unordered_map<std::string, size_t> index_;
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
