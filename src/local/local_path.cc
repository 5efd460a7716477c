#include "local/local_path.h"

#include <string_view>
#include <vector>

#include "core/os_error.h"

namespace sk {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A piece that may become one more component of the joined path.
bool is_plain_name(std::string_view piece) {
  if (piece.empty() || piece == "." || piece == "..") return false;
  if (piece.size() >= 2 && is_ascii_letter(piece[0]) && piece[1] == ':') return false;
  return true;
}

std::vector<std::string_view> kept_pieces(std::string_view rel) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= rel.size(); ++i) {
    if (i == rel.size() || rel[i] == '/' || rel[i] == '\\') {
      std::string_view piece = rel.substr(start, i - start);
      if (is_plain_name(piece)) pieces.push_back(piece);
      start = i + 1;
    }
  }
  return pieces;
}

}  // namespace

std::string safe_local_join(const std::string& base, const std::string& rel) {
  std::string out = base;
  for (std::string_view piece : kept_pieces(rel)) {
    if (out.empty() || out.back() != '/') out += '/';
    out += piece;
  }
  return out;
}

bool names_site_folder(const std::string& rel) {
  return kept_pieces(rel).empty();
}

std::string trim_slashes(const std::string& text) {
  size_t begin = text.find_first_not_of('/');
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of('/');
  return text.substr(begin, end - begin + 1);
}

Status check_site_folder(const std::string& local_path) {
  if (local_path.empty() || local_path[0] != '/' || has_nul(local_path))
    return fail("Ordner nicht gefunden: " + local_path);
  return {};
}

Status check_no_nul(const std::string& text) {
  if (has_nul(text)) return fail(invalid_argument_text());
  return {};
}

}  // namespace sk
