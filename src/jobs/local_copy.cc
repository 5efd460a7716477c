/*
 * Copies one file by filling a temporary file beside the target and renaming it into place. Bytes
 * come first, then mode and times, then the close, and only then the rename. A failure before the
 * rename takes effect removes the temporary file and leaves an existing target as it was; the
 * job's byte count grows only after success.
 */
#include "jobs/local_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/file_write.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/unique_fd.h"
#include "jobs/transfer.h"

namespace sk {
namespace {

constexpr size_t kCopyChunk = 65536;

Result<uint64_t> copy_bytes(int from, int to) {
  char buffer[kCopyChunk];
  uint64_t copied = 0;
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::read(from, buffer, sizeof buffer); });
    if (n < 0) return last_os_error();
    if (n == 0) return copied;
    // A write may take less than it was offered: if 40000 of 65536 bytes go out, the next round
    // offers the remaining 25536 from offset 40000.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = retry_eintr([&] { return ::write(to, buffer + off, n - off); });
      if (w < 0) return last_os_error();
      off += w;
    }
    copied += static_cast<uint64_t>(n);
  }
}

// Writes the copy into the new partial file `to`, with the source's bits and times.
Result<uint64_t> write_copy(int from, const struct stat& st, UniqueFd& to) {
  auto copied = copy_bytes(from, to.get());
  if (!copied) return copied;
  // Applied after the last write, which would otherwise move the modification time again. The mask
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::fchmod(to.get(), st.st_mode & 07777) != 0 || ::futimens(to.get(), times) != 0) {
    return last_os_error();
  }
  // Some file systems report a failed write only at close, so this is checked before the rename.
  if (int e = to.close_now()) return os_error(e);
  return copied;
}

}  // namespace

Status local_task(JobControl& control, const std::string& source, const std::string& target) {
  // A C string ends at the first NUL, so such a path would name a different file.
  if (has_nul(source) || has_nul(target)) return fail(invalid_argument_text());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  if (ec) return fail(os_error_text(ec.value()));
  auto opened = open_regular_file(source, O_RDONLY);
  if (!opened) return std::move(opened).take_error();
  UniqueFd from = std::move(opened).value();
  struct stat st;
  if (::fstat(from.get(), &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  auto temp = create_temp_beside(target, kPartialSuffix, 0600);
  if (!temp) return std::move(temp).take_error();
  const std::string partial = temp->path.string();
  auto copied = write_copy(from.get(), st, temp->fd);
  if (!copied) {
    remove_leftover_file(partial);
    return std::move(copied).take_error();
  }
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    // Taken before the clean-up, whose own system calls could overwrite errno.
    Error error = last_os_error();
    remove_leftover_file(partial);
    return error;
  }
  control.add_bytes(*copied);
  return {};
}

}  // namespace sk
