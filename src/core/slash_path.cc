/*
 * Splits and joins slash-separated paths by position alone, without touching the file system.
 */
#include "core/slash_path.h"

namespace sk {

std::string trim_slashes(std::string_view text) {
  const size_t begin = text.find_first_not_of('/');
  // Empty text, or nothing but slashes.
  if (begin == std::string_view::npos) return std::string();
  const size_t end = text.find_last_not_of('/');
  // For "/a/b/" begin is 1 and end is 3, so three characters remain: "a/b".
  return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string_view> slash_pieces(std::string_view path) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = path.find('/', start);
    if (end == std::string_view::npos) break;
    pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // The rest after the last slash, empty for "a/", so the result has at least one piece.
  pieces.push_back(path.substr(start));
  return pieces;
}

std::string child_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty()) out += '/';
  out += name;
  return out;
}

std::string last_piece(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string before_last_piece(std::string_view path) {
  const size_t slash = path.rfind('/');
  // "/a" gives an empty string too, just like a path without a slash.
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

}  // namespace sk
