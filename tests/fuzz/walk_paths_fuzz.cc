// Fuzz target: the links a hostile server lists, as a walk resolves them. The input is lines:
// "L dir name target" notes a folder link, "R dir target" resolves a path. Every resolution
// ends and gives an absolute path without empty, "." or ".." pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ftp/remote_tree_paths.h"

namespace {

// The next blank-separated word of `line` (the rest of the line for the last one wanted).
std::string word(std::string_view& line, bool last = false) {
  const size_t blank = last ? std::string_view::npos : line.find(' ');
  std::string w(line.substr(0, blank));
  line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  return w;
}

void check(const std::string& path) {
  if (path.empty() || path[0] != '/') std::abort();
  if (path.size() > 1 && path.back() == '/') std::abort();
  if (path.find("//") != std::string::npos) std::abort();
  size_t start = 1;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view piece(path.data() + start, end - start);
    if (piece == "." || piece == "..") std::abort();
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sk::WalkPaths paths;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    const std::string kind = word(line);
    if (kind == "L") {
      const std::string dir = word(line);
      const std::string name = word(line);
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        continue;  // a listing never gives such a name
      }
      auto resolved_dir = paths.resolve("/", dir);
      if (resolved_dir) paths.add_link(*resolved_dir, name, word(line, true));
    } else if (kind == "R") {
      const std::string dir = word(line);
      auto resolved_dir = paths.resolve("/", dir);
      if (!resolved_dir) continue;
      check(*resolved_dir);
      auto resolved = paths.resolve(*resolved_dir, word(line, true));
      if (resolved) check(*resolved);
      if (resolved) (void)paths.visit(*resolved);
    }
  }
  return 0;
}
