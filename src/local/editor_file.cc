#include "local/editor_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/file_write.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/unicode.h"
#include "core/unique_fd.h"
#include "core/uuid.h"

namespace sk {
namespace {

Status write_in_place(const std::string& path, const std::string& content) {
  auto fd = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (!fd) return std::move(fd).take_error();
  if (auto st = write_all(fd->get(), content); !st) return st;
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

std::string temp_name_beside(const std::string& target) {
  unsigned char r[4];
  random_bytes(r, sizeof r);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", r[0], r[1], r[2], r[3]);
  std::filesystem::path p(target);
  return (p.parent_path() / ("." + p.filename().string() + "." + hex + kPartialSuffix)).string();
}

// Writes the temporary file `tmp` (mode `mode`, or the default for a new file) and renames
// it over `target`. The temporary file never outlives a failure.
Status write_and_replace(const std::string& target, const std::string& tmp, const struct stat* old,
                         const std::string& content) {
  UniqueFd fd(retry_eintr(
      [&] { return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
  if (fd.get() < 0) return last_os_error();
  Status st;
  if (old && ::fchmod(fd.get(), old->st_mode & 07777) != 0) st = last_os_error();
  if (st.ok()) st = write_all(fd.get(), content);
  if (st.ok() && retry_eintr([&] { return ::fsync(fd.get()); }) != 0) st = last_os_error();
  if (::close(fd.release()) != 0 && st.ok()) st = last_os_error();
  if (st.ok() && ::rename(tmp.c_str(), target.c_str()) != 0) st = last_os_error();
  if (!st.ok()) ::unlink(tmp.c_str());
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
  return write_and_replace(target, temp_name_beside(target), exists ? &old : nullptr, content);
}

}  // namespace sk
