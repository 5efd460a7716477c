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

// Refusal of a checked write whose file changed; never reaches the page as a text.
constexpr const char* kChangedMeanwhile = "changed on disk";

// The check a checked write makes right before it replaces the text; none for a plain write.
using StillExpected = const std::string*;

bool stamp_moved(StillExpected expected, const std::string& path) {
  return expected && editor_file_stamp(path) != *expected;
}

Status write_in_place(const std::string& path, const std::string& content, StillExpected expected) {
  if (stamp_moved(expected, path)) return fail(kChangedMeanwhile);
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

// Writes a new hidden ".twpart" file of its own beside `target` (with the mode of the `old`
// file, or the default for a new one) and renames it over `target`. The temporary file never
// outlives a failure.
Status write_and_replace(const std::string& target, const struct stat* old,
                         const std::string& content, StillExpected expected) {
  auto temp = create_temp_beside(target, kPartialSuffix, 0666);
  if (!temp) return std::move(temp).take_error();
  const int fd = temp->fd.get();
  Status st;
  if (old && ::fchmod(fd, old->st_mode & 07777) != 0) st = last_os_error();
  if (st.ok()) st = write_all(fd, content);
  if (st.ok() && retry_eintr([&] { return ::fsync(fd); }) != 0) st = last_os_error();
  if (int err = temp->fd.close_now(); err != 0 && st.ok()) st = os_error(err);
  if (st.ok() && stamp_moved(expected, target)) st = fail(kChangedMeanwhile);
  if (st.ok() && ::rename(temp->path.c_str(), target.c_str()) != 0) st = last_os_error();
  if (!st.ok()) remove_leftover_file(temp->path);
  return st;
}

Status write_text(const std::string& path, const std::string& content, StillExpected expected) {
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
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1))
    return write_in_place(path, content, expected);
  // Without the right to add a file beside it, the file can only be rewritten in place.
  std::string folder = std::filesystem::path(target).parent_path().string();
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
    return write_in_place(path, content, expected);
  return write_and_replace(target, exists ? &old : nullptr, content, expected);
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
  return write_text(path, content, nullptr);
}

std::string editor_file_stamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

Result<CheckedWrite> write_text_file_if(const std::string& path, const std::string& content,
                                        const std::string& expected) {
  Status st = write_text(path, content, &expected);
  if (!st.ok() && st.error() == kChangedMeanwhile) return CheckedWrite{};
  if (!st.ok()) return std::move(st).take_error();
  return CheckedWrite{true, editor_file_stamp(path)};
}

}  // namespace sk
