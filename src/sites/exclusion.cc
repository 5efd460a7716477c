/*
 * Compares names without regard to case by lower-casing both sides; the built-in names pass
 * through the same test as the site's patterns.
 */
#include "sites/exclusion.h"

#include <array>

#include "core/unicode.h"

namespace sk {

bool pattern_matches(std::string_view lowered_name, std::string_view pattern) {
  std::string p = to_lower(trim_white_space(pattern));
  if (p.empty()) return false;
  if (lowered_name == p) return true;
  // ".log" matches "error.log", while ".tar.gz" has a second dot and matches just that whole name.
  // The built-in ".git" thus also excludes "site.git".
  if (p[0] == '.' && p.find('.', 1) == std::string::npos) {
    return lowered_name.size() >= p.size() &&
           lowered_name.substr(lowered_name.size() - p.size()) == p;
  }
  return false;
}

bool is_excluded(std::string_view name, const std::vector<std::string>& patterns) {
  static constexpr std::array<std::string_view, 6> kBuiltIn = {
      ".git", "node_modules", "_notes", ".DS_Store", "Thumbs.db", "desktop.ini"};
  std::string lowered = to_lower(name);
  for (auto b : kBuiltIn)
    if (pattern_matches(lowered, b)) return true;
  for (const auto& p : patterns)
    if (pattern_matches(lowered, p)) return true;
  return false;
}

}  // namespace sk
