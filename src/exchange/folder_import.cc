#include "exchange/folder_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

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

// True when a site's folder is `folder` or lies inside it (both normalised); `folders` holds
// the sites' normalised folders in order, so each look-up is one search.
bool covered(const std::set<std::string>& folders, const std::string& folder) {
  if (folders.contains(folder)) return true;
  const std::string inside = folder + "\\";
  auto it = folders.lower_bound(inside);
  return it != folders.end() && it->starts_with(inside);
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
  if (has_nul(root)) return fail(root + ": " + invalid_argument_text());
  // Only ever a folder: a named pipe or device is refused by the open itself, without waiting.
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(root + ": " + os_error_text(errno));
  DirStream dir(::fdopendir(fd));
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return fail(root + ": " + os_error_text(error));
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (is_plain_folder(dir.get(), *entry)) names.push_back(lossy_utf8(name));
  }
  std::stable_sort(names.begin(), names.end());
  return names;
}

ImportResult add_folder_sites(std::vector<Site>& sites, const std::string& root,
                              const std::vector<std::string>& names) {
  ImportResult result;
  std::set<std::string> folders;
  for (const Site& s : sites) folders.insert(normalize_local_path(s.localPath));
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  for (const std::string& name : names) {
    if (name.starts_with('.') || name.starts_with('_')) continue;
    std::string path = prefix + name;
    Site site = folder_site(name, std::move(path));
    if (!has_usable_values(site) || covered(folders, normalize_local_path(site.localPath))) {
      ++result.skipped;
      continue;
    }
    folders.insert(normalize_local_path(site.localPath));
    sites.push_back(std::move(site));
    ++result.added;
  }
  sort_sites(sites);
  return result;
}

}  // namespace sk
