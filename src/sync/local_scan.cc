#include "sync/local_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/dir_stream.h"
#include "core/file_write.h"
#include "core/os_error.h"
#include "core/slash_path.h"
#include "local/local_path.h"
#include "sites/exclusion.h"

namespace sk {
namespace {

// The time and size of a file's metadata, or none when it is dated before 1970.
std::optional<LocalFile> file_of(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  return LocalFile{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<uint64_t>(st.st_size)};
}

bool ends_with_partial_suffix(std::string_view name) {
  return name.ends_with(kPartialSuffix);
}

// A folder still to list: its relative path, its path on disk and its depth below the start.
struct Pending {
  std::string rel;
  std::string path;
  int depth = 0;
};

// True when the listing entry is a real folder (a link to one is not).
bool is_plain_folder(int dir_fd, const struct dirent* d) {
  if (d->d_type != DT_UNKNOWN) return d->d_type == DT_DIR;
  struct stat st;
  return ::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Lists one folder: files into `out`, sub-folders onto `stack` (below the depth bound into
// the gaps), and itself into the gaps when it cannot be read to its end.
void scan_folder(const Site& site, const Pending& folder, std::vector<Pending>& stack,
                 LocalTree& out) {
  DirStream dir(::opendir(folder.path.c_str()));
  if (!dir.get()) {
    out.gaps.push_back({folder.rel, unreadable_folder_text(folder.rel, os_error_text(errno))});
    return;
  }
  const int fd = ::dirfd(dir.get());
  for (;;) {
    errno = 0;
    struct dirent* d = ::readdir(dir.get());
    if (d == nullptr) {
      if (errno != 0)
        out.gaps.push_back({folder.rel, unreadable_folder_text(folder.rel, os_error_text(errno))});
      return;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    const std::string name = d->d_name;  // its bytes, whatever their encoding
    if (is_excluded(name, site.exclude) || ends_with_partial_suffix(name)) continue;
    std::string child = child_path(folder.rel, name);
    if (is_plain_folder(fd, d)) {
      if (folder.depth >= kTreeDepthLimit) {
        out.gaps.push_back({child, too_deep_text(child)});
        continue;
      }
      stack.push_back({std::move(child), folder.path + "/" + d->d_name, folder.depth + 1});
      continue;
    }
    struct stat st;
    if (::fstatat(fd, d->d_name, &st, 0) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;  // a pipe, socket or device
    if (auto file = file_of(st)) out.files.emplace(std::move(child), *file);
  }
}

}  // namespace

LocalTree scan_local_folders(const Site& site, const std::string& rel) {
  LocalTree out;
  if (!check_site_folder(site.localPath).ok() || has_nul(rel)) return out;
  const std::string base = trim_slashes(rel);
  const std::string start = safe_local_join(site.localPath, rel);
  struct stat st;
  if (::stat(start.c_str(), &st) != 0) {
    // A start that is not there holds nothing; one that cannot be looked at is not known.
    if (errno != ENOENT && errno != ENOTDIR)
      out.gaps.push_back({base, unreadable_folder_text(base, os_error_text(errno))});
    return out;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (S_ISREG(st.st_mode)) {
      if (auto file = file_of(st)) out.files.emplace(base, *file);
    }
    return out;
  }
  std::vector<Pending> stack{{base, start, 0}};
  while (!stack.empty()) {
    Pending folder = std::move(stack.back());
    stack.pop_back();
    scan_folder(site, folder, stack, out);
  }
  std::sort(out.gaps.begin(), out.gaps.end(),
            [](const WalkGap& a, const WalkGap& b) { return a.rel < b.rel; });
  return out;
}

LocalScan scan_local_tree(const Site& site, const std::string& rel) {
  return std::move(scan_local_folders(site, rel).files);
}

}  // namespace sk
