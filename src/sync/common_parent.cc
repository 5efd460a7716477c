#include "sync/common_parent.h"

#include <string_view>

#include "core/slash_path.h"

namespace sk {
namespace {

// The components of the folder that holds `rel`, after trimming "/" at both ends.
std::vector<std::string> parent_components(std::string_view rel) {
  const std::string parent = before_last_piece(trim_slashes(rel));
  std::vector<std::string> parts;
  for (std::string_view piece : slash_pieces(parent))
    if (!piece.empty()) parts.emplace_back(piece);
  return parts;
}

}  // namespace

std::string common_parent_dir(const std::vector<std::string>& rels) {
  if (rels.empty()) return {};
  std::vector<std::string> common = parent_components(rels.front());
  for (size_t i = 1; i < rels.size() && !common.empty(); ++i) {
    const std::vector<std::string> parts = parent_components(rels[i]);
    size_t n = 0;
    while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
    common.resize(n);
  }
  std::string out;
  for (const std::string& part : common) out = child_path(out, part);
  return out;
}

}  // namespace sk
