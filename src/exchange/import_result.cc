/*
 * Holds the answer text and the site lookups that the imports share. Both lookups are linear and
 * return an index, which no longer fits once the list is sorted or an earlier site is removed.
 */
#include "exchange/import_result.h"

#include <algorithm>

#include "core/json_writer.h"
#include "core/unicode.h"

namespace sk {

std::string import_result_json(const ImportResult& r) {
  JsonWriter out;
  out.begin_object()
      .member("added", r.added)
      .member("updated", r.updated)
      .member("skipped", r.skipped)
      .end_object();
  return out.take();
}

std::string normalize_local_path(std::string_view path) {
  std::string s = trim_white_space(path);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  std::replace(s.begin(), s.end(), '/', '\\');
  return to_lower(s);
}

std::optional<size_t> find_site_index_by_id(const std::vector<Site>& sites, std::string_view id) {
  for (size_t i = 0; i < sites.size(); ++i)
    if (sites[i].id == id) return i;
  return std::nullopt;
}

std::optional<size_t> find_site_index_by_path(const std::vector<Site>& sites,
                                              std::string_view path) {
  const std::string wanted = normalize_local_path(path);
  // Without this test, a path such as "/" would match the first site that has no folder.
  if (wanted.empty()) return std::nullopt;
  for (size_t i = 0; i < sites.size(); ++i)
    if (normalize_local_path(sites[i].localPath) == wanted) return i;
  return std::nullopt;
}

}  // namespace sk
