#include "local/editor_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/file_write.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/unicode.h"
#include "core/unique_fd.h"

namespace sk {
namespace {

// Makes room for `size` bytes in the open file before any of its old content is cut: a full
// disk then fails here and leaves the file as it was. Where the file system cannot reserve,
// the part beyond the old end is written first, which claims the same room; a failure there
// cuts the file back to its old length.
Status reserve_in_place(int fd, const std::string& content, off_t old_size) {
  const off_t size = static_cast<off_t>(content.size());
  if (size <= old_size) return {};
  if (retry_eintr([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) == 0) return {};
  if (errno != EOPNOTSUPP && errno != ENOSYS) return last_os_error();
  if (::lseek(fd, old_size, SEEK_SET) < 0) return last_os_error();
  Status st = write_all(fd, std::string_view(content).substr(static_cast<size_t>(old_size)));
  if (!st.ok()) (void)::ftruncate(fd, old_size);
  return st;
}

// Rewrites the open file's own inode from its start: room for the new text first, then the
// text, then the length cut to it.
Status rewrite_in_place(int fd, const std::string& content) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return last_os_error();
  if (auto reserved = reserve_in_place(fd, content, st.st_size); !reserved) return reserved;
  if (::lseek(fd, 0, SEEK_SET) < 0) return last_os_error();
  if (auto wrote = write_all(fd, content); !wrote) return wrote;
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return last_os_error();
  return {};
}

// The file opened without cutting it (O_TRUNC would cut it before the room is known).
Status write_in_place(const std::string& path, const std::string& content) {
  auto fd = open_regular_file(path, O_WRONLY | O_CREAT);
  if (!fd) return std::move(fd).take_error();
  if (auto st = rewrite_in_place(fd->get(), content); !st) return st;
  if (::close(fd->release()) != 0) return last_os_error();
  return {};
}

// The file a write lands in: the target of a link that resolves, else `path` itself.
std::string write_target(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Writes a new hidden ".twpart" file of its own beside `target` (with the mode of the `old`
// file, or the default for a new one) and renames it over `target`. The temporary file never
// outlives a failure.
Status write_and_replace(const std::string& target, const struct stat* old,
                         const std::string& content) {
  auto temp = create_temp_beside(target, kPartialSuffix, 0666);
  if (!temp) return std::move(temp).take_error();
  const int fd = temp->fd.get();
  Status st;
  if (old && ::fchmod(fd, old->st_mode & 07777) != 0) st = last_os_error();
  if (st.ok()) st = write_all(fd, content);
  if (st.ok() && retry_eintr([&] { return ::fsync(fd); }) != 0) st = last_os_error();
  if (int err = temp->fd.close_now(); err != 0 && st.ok()) st = os_error(err);
  if (st.ok() && ::rename(temp->path.c_str(), target.c_str()) != 0) st = last_os_error();
  if (!st.ok()) remove_leftover_file(temp->path);
  return st;
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  if (has_nul(path)) return os_error(EINVAL);
  auto text = read_regular_file(path);
  if (!text) return text;
  if (!is_valid_utf8(*text))
    return fail("Datei ist nicht UTF-8-kodiert und kann nicht bearbeitet werden");
  return text;
}

Status write_text_file(const std::string& path, const std::string& content) {
  if (has_nul(path)) return os_error(EINVAL);
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    if (auto st = create_dir_all(parent); !st) return st;
  }
  const std::string target = write_target(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // A folder fails in place with its own error, and a pipe, socket or device is refused there;
  // a file with further hard links must keep its inode so the other names see the new text.
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1)) return write_in_place(path, content);
  // Without the right to add a file beside it, the file can only be rewritten in place.
  std::string folder = std::filesystem::path(target).parent_path().string();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
    return write_in_place(path, content);
  return write_and_replace(target, exists ? &old : nullptr, content);
}

}  // namespace sk
