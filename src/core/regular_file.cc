#include "core/regular_file.h"

#include <sys/stat.h>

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

}  // namespace

Result<UniqueFd> open_regular_file(const std::string& path, int flags, mode_t mode) {
  if (has_nul(path)) return os_error(EINVAL);
  // Checked before opening too: opening a device can already act on it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (auto refused = refusal(st.st_mode)) return *refused;
  }
  UniqueFd fd(retry_eintr(
      [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode); }));
  if (!fd.valid()) {
    const int code = errno;
    // A pipe without a reader refuses a non-blocking open for writing; so does a socket.
    if ((code == ENXIO || code == EOPNOTSUPP) && ::stat(path.c_str(), &st) == 0) {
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

Result<std::string> read_regular_file(const std::string& path) {
  auto fd = open_regular_file(path, O_RDONLY);
  if (!fd) return std::move(fd).take_error();
  return read_to_end(fd->get());
}

}  // namespace sk
