/*
 * Joins rels to a site folder and checks paths as text, without touching the disk. There are two
 * ways to join: the lenient one drops pieces that are not plain names, and the exact one refuses
 * the whole rel if it holds such a piece. Both append through the same helper, so they differ only
 * in which pieces reach it.
 */
#include "local/local_path.h"

#include <string_view>
#include <vector>

#include "core/os_error.h"
#include "core/slash_path.h"

namespace sk {
namespace {

std::vector<std::string_view> kept_pieces(std::string_view rel) {
  std::vector<std::string_view> pieces;
  for (std::string_view piece : slash_pieces(rel)) {
    if (is_local_name(piece)) pieces.push_back(piece);
  }
  return pieces;
}

std::string append_pieces(std::string out, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces) {
    // A base that already ends in a slash gets no second one: "/" and "a" give "/a".
    if (out.empty() || out.back() != '/') out += '/';
    out += piece;
  }
  return out;
}

}  // namespace

// A ".." is dropped, not resolved, so it never removes a piece of the base: "/srv/site" with
// "../a/./b" gives "/srv/site/a/b".
std::string safe_local_join(const std::string& base, const std::string& rel) {
  return append_pieces(base, kept_pieces(rel));
}

// The length 2 is given because the set contains a NUL, at which a plain C string would end.
bool is_local_name(std::string_view piece) {
  return !piece.empty() && piece != "." && piece != ".." &&
         piece.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool is_exact_rel(const std::string& rel) {
  const std::string trimmed = trim_slashes(rel);
  if (trimmed.empty()) return !has_nul(rel);
  for (std::string_view piece : slash_pieces(trimmed)) {
    if (!is_local_name(piece)) return false;
  }
  return true;
}

Result<std::string> exact_local_join(const std::string& base, const std::string& rel) {
  const std::string trimmed = trim_slashes(rel);
  // An empty rel is refused here although is_exact_rel accepts it, so the result always names
  // something below `base`.
  if (trimmed.empty() || !is_exact_rel(trimmed)) return fail(invalid_argument_text());
  return append_pieces(base, slash_pieces(trimmed));
}

// Follows the lenient join: a rel such as "../." keeps no piece and so counts as the site folder
// too.
bool names_site_folder(const std::string& rel) {
  return kept_pieces(rel).empty();
}

Error folder_not_found(const std::string& local_path) {
  return fail("Ordner nicht gefunden: " + local_path);
}

// Checks only the form of the path, absolute and without a NUL; whether the folder exists is not
// looked up, despite the error's wording.
Status check_site_folder(const std::string& local_path) {
  if (local_path.empty() || local_path[0] != '/' || has_nul(local_path))
    return folder_not_found(local_path);
  return {};
}

Status check_no_nul(const std::string& text) {
  if (has_nul(text)) return fail(invalid_argument_text());
  return {};
}

// Stops at the first text with a NUL; an empty list passes.
Status check_no_nul_in(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    if (auto st = check_no_nul(t); !st) return st;
  }
  return {};
}

}  // namespace sk
