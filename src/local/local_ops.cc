/*
 * Looks items up by plain path and changes them by descriptor. Both changes open the site root and
 * let find_site_item yield the parent folder and last name, on which the *at calls then act; an
 * empty name there means the site folder itself.
 */
#include "local/local_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/os_error.h"
#include "core/slash_path.h"
#include "local/local_path.h"
#include "local/site_root.h"

namespace sk {

bool local_item_exists(const std::string& path) {
  struct stat st;
  // c_str() ends at the first NUL, so without this check a longer name would be looked up by its
  // front part.
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0;
}

bool local_folder_exists(const std::string& path) {
  struct stat st;
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status make_local_dir(const std::string& base, const std::string& rel) {
  auto root = SiteRoot::open(base);
  if (!root) return std::move(root).take_error();
  auto item = find_site_item(*root, rel, LastLink::Keep);
  if (!item) return std::move(item).take_error();
  if (item->name.empty()) return os_error(EEXIST);
  if (::mkdirat(item->dir.get(), item->name.c_str(), 0777) != 0) return last_os_error();
  return {};
}

Status rename_local_item(const std::string& base, const std::string& from, const std::string& to) {
  if (has_nul(from) || has_nul(to)) return os_error(EINVAL);
  auto root = SiteRoot::open(base);
  if (!root) return std::move(root).take_error();
  auto source = find_site_item(*root, from, LastLink::Keep);
  if (!source) return std::move(source).take_error();
  auto target = find_site_item(*root, to, LastLink::Keep);
  if (!target) return std::move(target).take_error();
  if (source->name.empty() || target->name.empty()) return os_error(EINVAL);
  const std::string exists = "«" + to + "» existiert bereits";
  struct stat st;
  // Not following links makes a dangling link count as taken. Renaming an item to its own name
  // ends here too.
  if (::fstatat(target->dir.get(), target->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return fail(exists);
  // The kernel checks and renames in one step, which closes the gap after fstatat.
  if (::renameat2(source->dir.get(), source->name.c_str(), target->dir.get(), target->name.c_str(),
                  RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return fail(exists);
    return last_os_error();
  }
  return {};
}

std::string nearest_existing_path(const std::string& base, const std::string& rel) {
  std::string cur = trim_slashes(rel);
  for (;;) {
    // With only "a" present, "/a/b/c/" tries "a/b/c", "a/b", then "a". An empty `cur` ends the
    // loop unchecked.
    std::string joined = safe_local_join(base, cur);
    if (local_item_exists(joined) || cur.empty()) return joined;
    cur = before_last_piece(cur);
  }
}

}  // namespace sk
