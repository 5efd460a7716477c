#include "sync/common_parent.h"

#include <string_view>

#include "core/slash_path.h"

namespace sk {
namespace {

// The components of the folder that holds `rel`, after trimming "/" at both ends.
std::vector<std::string_view> parent_components(std::string_view rel) {
  const size_t first = rel.find_first_not_of('/');
  if (first == std::string_view::npos) return {};
  rel = rel.substr(first, rel.find_last_not_of('/') - first + 1);
  const size_t last_slash = rel.rfind('/');
  if (last_slash == std::string_view::npos) return {};
  std::vector<std::string_view> parts;
  for (std::string_view piece : slash_pieces(rel.substr(0, last_slash)))
    if (!piece.empty()) parts.push_back(piece);
  return parts;
}

}  // namespace

std::string common_parent_dir(const std::vector<std::string>& rels) {
  if (rels.empty()) return {};
  std::vector<std::string_view> common = parent_components(rels.front());
  for (size_t i = 1; i < rels.size() && !common.empty(); ++i) {
    const std::vector<std::string_view> parts = parent_components(rels[i]);
    size_t n = 0;
    while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
    common.resize(n);
  }
  std::string out;
  for (std::string_view part : common) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

}  // namespace sk
