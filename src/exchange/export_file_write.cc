// write_export_file: the whole-file write of an export, kept private to its owner (mode 0600).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/debug_log.h"
#include "core/file_write.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/unique_fd.h"
#include "core/uuid.h"
#include "exchange/export_file.h"

namespace sk {
namespace {

// Writes all of `text` to `fd`, flushes it to disk and closes it; the error is the system's.
Status write_and_close(UniqueFd& fd, std::string_view text) {
  if (auto st = write_all(fd.get(), text); !st) return st;
  if (retry_eintr([&] { return ::fsync(fd.get()); }) != 0) return last_os_error();
  if (int err = fd.close_now(); err != 0) return os_error(err);
  return {};
}

// The fallback for a folder that refuses new files: the file itself, emptied and rewritten.
Status write_in_place(const std::string& path, std::string_view text) {
  UniqueFd fd(retry_eintr(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }));
  if (fd.get() < 0) return last_os_error();
  // An earlier file may have been readable by others.
  if (::fchmod(fd.get(), 0600) != 0) {
    const int error = errno;
    debug_log([&] { return path + ": mode not narrowed: " + os_error_text(error); });
  }
  return write_and_close(fd, text);
}

Status write_replacing(const std::string& path, std::string_view text) {
  const std::filesystem::path target(path);
  if (!target.has_filename()) return write_in_place(path, text);
  std::filesystem::path tmp = target.parent_path();
  tmp /= "." + target.filename().string() + "." + new_uuid_v4() + ".tmp";
  UniqueFd fd(retry_eintr([&] {
    return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (fd.get() < 0) {
    if (errno == EACCES || errno == EPERM) return write_in_place(path, text);
    return last_os_error();
  }
  Status st = write_and_close(fd, text);
  if (st && ::rename(tmp.c_str(), path.c_str()) != 0) st = last_os_error();
  if (!st) remove_leftover_file(tmp);
  return st;
}

}  // namespace

Status write_export_file(const std::string& path, std::string_view text) {
  Status st = has_nul(path) ? Status(os_error(EINVAL)) : write_replacing(path, text);
  if (!st) return fail(path + ": " + st.error());
  return {};
}

}  // namespace sk
