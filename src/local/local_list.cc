/*
 * Reads one folder through descriptors: the root is opened, the folder is found beneath it, and
 * each name is looked up relative to the open stream. The joined path is never opened itself; it
 * is checked and names the folder in errors.
 */
#include "local/local_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/dir_stream.h"
#include "core/os_error.h"
#include "local/local_path.h"
#include "local/site_root.h"

namespace sk {
namespace {

FileEntry entry_from_stat(const char* name, const struct stat& st) {
  FileEntry e;
  e.name = name;  // its bytes, whatever their encoding
  e.isDir = S_ISDIR(st.st_mode);  // lstat: a link is never a folder here
  e.size = e.isDir ? 0 : static_cast<uint64_t>(st.st_size);
  e.mtime = st.st_mtim.tv_sec < 0 ? 0 : static_cast<int64_t>(st.st_mtim.tv_sec);
  e.link = false;
  return e;
}

}  // namespace

Result<std::vector<FileEntry>> list_local_dir(const std::string& base, const std::string& rel) {
  const std::string path = safe_local_join(base, rel);
  auto failure = [&](int code) { return fail(path + ": " + os_error_text(code)); };
  if (path.empty()) return failure(ENOENT);
  if (has_nul(path)) return failure(EINVAL);
  auto root = SiteRoot::open(base);
  if (!root) return failure(ENOENT);
  auto fd = open_beneath(*root, rel, O_RDONLY | O_DIRECTORY);
  if (!fd) {
    // Passed on without the path in front, so the text still begins with kOutsideSiteText.
    if (fd.error().starts_with(kOutsideSiteText)) return std::move(fd).take_error();
    return fail(path + ": " + fd.error());
  }
  // fdopendir takes the descriptor over only when it succeeds; until then `fd` still closes it on
  // the early return.
  DirStream dir(::fdopendir(fd->get()));
  if (!dir.get()) return failure(errno);
  fd->release();  // the stream owns it now
  std::vector<FileEntry> entries;
  for (;;) {
    // readdir answers null both at the end and on failure, and a skipped entry's fstatat may have
    // left errno set.
    errno = 0;
    struct dirent* d = ::readdir(dir.get());
    if (!d) {
      if (errno != 0) return failure(errno);
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back(entry_from_stat(d->d_name, st));
  }
  sort_entries(entries);
  return entries;
}

}  // namespace sk
