/*
 * Small look-ups and single changes on local paths, which report failures as values. Paths holding
 * a NUL are turned away before the system calls in the look-ups, the folder creation and the
 * rename, because c_str() would otherwise name a shorter, different path.
 */
#include "local/local_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/os_error.h"
#include "core/slash_path.h"
#include "local/local_path.h"

namespace sk {

bool local_item_exists(const std::string& path) {
  struct stat st;
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0;
}

bool local_folder_exists(const std::string& path) {
  struct stat st;
  return !has_nul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Status make_local_dir(const std::string& path) {
  if (has_nul(path)) return os_error(EINVAL);
  if (::mkdir(path.c_str(), 0777) != 0) return last_os_error();
  return {};
}

Status rename_local_item(const std::string& from, const std::string& to,
                         const std::string& to_text) {
  if (has_nul(from) || has_nul(to)) return os_error(EINVAL);
  const std::string exists = "«" + to_text + "» existiert bereits";
  if (local_item_exists(to)) return fail(exists);
  // The kernel checks and renames in one step, so an item created since the look-up above still
  // gives EEXIST. So does a dangling link at `to`, which the look-up misses because stat follows
  // links.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return fail(exists);
    return last_os_error();
  }
  return {};
}

std::string nearest_existing_path(const std::string& base, const std::string& rel) {
  std::string cur = trim_slashes(rel);
  for (;;) {
    std::string joined = safe_local_join(base, cur);
    // An empty `cur` ends the loop even when the site folder is missing. With only "a" present,
    // "a/b/c" is tried first, then "a/b", then "a".
    if (local_item_exists(joined) || cur.empty()) return joined;
    cur = before_last_piece(cur);
  }
}

}  // namespace sk
