/*
 * Lists the real folders directly under a root and appends a new FTP site for those that the site
 * list does not cover. The listing is complete before the list is touched. The coverage check
 * reads the same list that is being extended, so a site added for one folder already counts for
 * the folders after it.
 */
#include "exchange/folder_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/dir_stream.h"
#include "core/os_error.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "sites/site_list.h"

namespace sk {
namespace {

// A folder and not a symbolic link; asks the file system when the listing does not tell.
bool is_plain_folder(DIR* dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st;
  // The name is looked up relative to the open directory, and a link is examined itself instead of
  // its target.
  if (fstatat(dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode);
}

// True when a site's folder is `folder` or lies inside it (both normalised).
bool covered(const std::vector<Site>& sites, const std::string& folder) {
  // The closing separator keeps siblings apart: "\srv\shop2" begins with "\srv\shop" but not with
  // "\srv\shop\".
  const std::string inside = folder + "\\";
  return std::any_of(sites.begin(), sites.end(), [&](const Site& s) {
    const std::string path = normalize_local_path(s.localPath);
    return path == folder || path.starts_with(inside);
  });
}

Site folder_site(const std::string& name, std::string path) {
  Site site;
  site.id = new_uuid_v4();
  site.name = name;
  site.localPath = std::move(path);
  site.host = name;
  site.port = 21;
  site.passive = true;
  site.source = "folder";
  return site;
}

}  // namespace

Result<std::vector<std::string>> plain_subfolders(const std::string& root) {
  // c_str() would end at an embedded NUL and name a different folder, so such a root is refused
  // first.
  if (has_nul(root)) return fail(root + ": " + invalid_argument_text());
  DirStream dir(opendir(root.c_str()));
  if (!dir) return fail(root + ": " + os_error_text(errno));
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (is_plain_folder(dir.get(), *entry)) names.push_back(lossy_utf8(name));
  }
  std::stable_sort(names.begin(), names.end());
  return names;
}

Result<ImportResult> import_folders_into(std::vector<Site>& sites, const std::string& root) {
  auto names = plain_subfolders(root);
  if (!names) return std::move(names).take_error();
  ImportResult result;
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  for (const std::string& name : *names) {
    if (name.starts_with('.') || name.starts_with('_')) continue;
    std::string path = prefix + name;
    // Normalising folds case and separators, so "/srv/Shop" is compared as "\srv\shop"; the new
    // site itself keeps the path as spelled on disk.
    if (covered(sites, normalize_local_path(path))) {
      ++result.skipped;
      continue;
    }
    sites.push_back(folder_site(name, std::move(path)));
    ++result.added;
  }
  sort_sites(sites);
  return result;
}

}  // namespace sk
