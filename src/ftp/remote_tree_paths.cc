#include "ftp/remote_tree_paths.h"

#include <vector>

#include "core/slash_path.h"

namespace sk {
namespace {

constexpr int kMaxLinkSteps = 40;

std::string path_of(const std::vector<std::string>& pieces) {
  if (pieces.empty()) return "/";
  std::string path;
  for (const std::string& p : pieces) path += "/" + p;
  return path;
}

// The pieces of `text` except empty and "." ones, last piece first.
std::vector<std::string> raw_pieces(const std::string& text) {
  std::vector<std::string> pieces;
  for (std::string_view piece : slash_pieces(text))
    if (!piece.empty() && piece != ".") pieces.emplace_back(piece);
  return {pieces.rbegin(), pieces.rend()};
}

// The pieces of the path `text` applied to `pieces`: ".." drops the last piece (none above
// the top), others are appended.
void apply_path_pieces(std::vector<std::string>& pieces, const std::string& text) {
  std::vector<std::string> todo = raw_pieces(text);
  for (auto it = todo.rbegin(); it != todo.rend(); ++it) {
    if (*it != "..") {
      pieces.push_back(std::move(*it));
    } else if (!pieces.empty()) {
      pieces.pop_back();
    }
  }
}

}  // namespace

std::optional<std::string> WalkPaths::resolve(const std::string& dir,
                                              const std::string& target) const {
  std::vector<std::string> done;
  if (target.empty() || target[0] != '/') apply_path_pieces(done, dir);
  std::vector<std::string> todo = raw_pieces(target);  // the next piece last
  int steps = 0;
  while (!todo.empty()) {
    std::string piece = std::move(todo.back());
    todo.pop_back();
    if (piece == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(piece));
    auto link = links_.find(path_of(done));
    if (link == links_.end()) continue;
    // A link on the way: go on from the top along where it points, then with the rest.
    if (++steps > kMaxLinkSteps) return std::nullopt;
    done.clear();
    std::vector<std::string> more = raw_pieces(link->second);
    todo.insert(todo.end(), more.begin(), more.end());
  }
  return path_of(done);
}

void WalkPaths::add_link(const std::string& dir, const std::string& name,
                         const std::string& target) {
  auto resolved = resolve(dir, target);
  if (!resolved) return;
  std::vector<std::string> pieces;
  apply_path_pieces(pieces, dir);
  pieces.push_back(name);
  links_.insert_or_assign(path_of(pieces), *resolved);
}

}  // namespace sk
