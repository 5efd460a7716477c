/*
 * Builds remote paths by string work alone: a root comes from the login directory and the site's
 * setting, and the pieces of a `rel` are then appended one by one through remote_child.
 */
#include "ftp/remote_path.h"

#include <algorithm>

#include "core/slash_path.h"
#include "core/unicode.h"
#include "ftp/connect.h"
#include "sites/site.h"

namespace sk {

std::string remote_child(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // An empty `dir` gives "/name", and a `dir` of "/" gets no second slash.
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string normalize_remote_dir(std::string_view login_dir, std::string_view remote_path) {
  std::string p = trim_white_space(remote_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (!p.empty() && p.front() == '/') {
    while (!p.empty() && p.back() == '/') p.pop_back();
    // A setting of "///" is stripped to nothing and still means the root, while "/www/" gives
    // "/www".
    return p.empty() ? "/" : p;
  }
  const size_t first = p.find_first_not_of('/');
  if (first == std::string::npos) return std::string(login_dir);
  const size_t last = p.find_last_not_of('/');
  return remote_child(login_dir, std::string_view(p).substr(first, last - first + 1));
}

std::vector<std::string> rel_components(std::string_view rel) {
  std::vector<std::string> pieces;
  for (std::string_view piece : slash_pieces(rel))
    if (!piece.empty() && piece != "." && piece != "..") pieces.emplace_back(piece);
  return pieces;
}

bool names_remote_root(std::string_view rel) {
  std::string slashed(rel);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  size_t kept = 0;
  for (std::string_view piece : slash_pieces(slashed)) {
    if (piece == "..") {
      // A ".." with nothing before it is ignored: "a/../.." ends at 0 and names the root, "../a"
      // ends at 1 and does not.
      if (kept > 0) --kept;
    } else if (!piece.empty() && piece != ".") {
      ++kept;
    }
  }
  return kept == 0;
}

std::string join_remote(std::string_view base, std::string_view rel) {
  std::string path(base);
  for (const std::string& piece : rel_components(rel)) path = remote_child(path, piece);
  return path;
}

std::string remote_path_of(const PooledConn& conn, const Site& site, std::string_view rel) {
  return join_remote(normalize_remote_dir(conn.login_dir, site.remotePath), rel);
}

}  // namespace sk
