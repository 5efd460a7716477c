#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/file_read.h"
#include "core/os_error.h"

namespace sk {
namespace {

// Why a file of this type is not opened; nothing for a regular file.
std::optional<Error> refusal(mode_t type) {
  if (S_ISREG(type)) return std::nullopt;
  if (S_ISDIR(type)) return os_error(EISDIR);
  return fail(kNotRegularFileText);
}

// Opens `path` relative to `dir`; `at_flags` is 0 (links followed) or AT_SYMLINK_NOFOLLOW
// (the entry itself, opened with O_NOFOLLOW).
Result<UniqueFd> open_checked(int dir, const char* path, int flags, mode_t mode, int at_flags) {
  // Checked before opening too: opening a device can already act on it.
  struct stat st;
  if (::fstatat(dir, path, &st, at_flags) == 0) {
    if (auto refused = refusal(st.st_mode)) return *refused;
  }
  if (at_flags & AT_SYMLINK_NOFOLLOW) flags |= O_NOFOLLOW;
  UniqueFd fd(retry_eintr(
      [&] { return ::openat(dir, path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode); }));
  if (!fd.valid()) {
    const int code = errno;
    // A pipe without a reader refuses a non-blocking open for writing; so does a socket.
    if ((code == ENXIO || code == EOPNOTSUPP) && ::fstatat(dir, path, &st, at_flags) == 0) {
      if (auto refused = refusal(st.st_mode)) return *refused;
    }
    return os_error(code);
  }
  if (::fstat(fd.get(), &st) != 0) return last_os_error();
  if (auto refused = refusal(st.st_mode)) return *refused;
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return last_os_error();
  return fd;
}

}  // namespace

Result<UniqueFd> open_regular_file(const std::string& path, int flags, mode_t mode) {
  if (has_nul(path)) return os_error(EINVAL);
  return open_checked(AT_FDCWD, path.c_str(), flags, mode, 0);
}

Result<UniqueFd> open_regular_at(int dir, const std::string& name, int flags, mode_t mode) {
  if (has_nul(name)) return os_error(EINVAL);
  return open_checked(dir, name.empty() ? "." : name.c_str(), flags, mode, AT_SYMLINK_NOFOLLOW);
}

Result<std::string> read_regular_file(const std::string& path) {
  auto fd = open_regular_file(path, O_RDONLY);
  if (!fd) return std::move(fd).take_error();
  return read_to_end(fd->get());
}

Result<std::string> read_bounded_file(const std::string& path, uint64_t max_bytes,
                                      const std::string& too_large) {
  auto fd = open_regular_file(path, O_RDONLY);
  if (!fd) return std::move(fd).take_error();
  struct stat st;
  if (::fstat(fd->get(), &st) != 0) return last_os_error();
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return fail(too_large);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::read(fd->get(), buf, sizeof buf); });
    if (n < 0) return last_os_error();
    if (n == 0) return out;
    if (out.size() + static_cast<size_t>(n) > max_bytes) return fail(too_large);
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace sk
