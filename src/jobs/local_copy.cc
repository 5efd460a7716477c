/*
 * Copies an open file into the site folder through a temporary file that is renamed over the
 * target. The source is checked before any folder is made, and the target's folder is then held by
 * descriptor, so creating, renaming and removing all happen in that same folder. A failure after
 * the temporary file exists removes it, and bytes are counted only once the rename has succeeded.
 */
#include "jobs/local_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_write.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/slash_path.h"
#include "core/unique_fd.h"
#include "jobs/transfer.h"

namespace sk {
namespace {

constexpr size_t kCopyChunk = 65536;

// Reads from the descriptor's current offset to the end and counts what was moved, not what fstat
// reported. A file of 150000 bytes typically takes chunks of 65536, 65536 and 18928, then a read
// of 0 ends the loop.
Result<uint64_t> copy_bytes(int from, int to) {
  char buffer[kCopyChunk];
  uint64_t copied = 0;
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::read(from, buffer, sizeof buffer); });
    if (n < 0) return last_os_error();
    if (n == 0) return copied;
    Status wrote = write_all(to, std::string_view(buffer, static_cast<size_t>(n)));
    if (!wrote) return std::move(wrote).take_error();
    copied += static_cast<uint64_t>(n);
  }
}

// Writes the copy into the new partial file `to`, with the source's bits and times.
Result<uint64_t> write_copy(int from, const struct stat& st, UniqueFd& to) {
  auto copied = copy_bytes(from, to.get());
  if (!copied) return copied;
  // Set after the data, since writing would move the modification time again. The mask drops the
  // file type: 0100644 becomes 0644.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::fchmod(to.get(), st.st_mode & 07777) != 0 || ::futimens(to.get(), times) != 0) {
    return last_os_error();
  }
  // Closed before the rename, so an error that shows only on close still keeps the old target in
  // place.
  if (int e = to.close_now()) return os_error(e);
  return copied;
}

}  // namespace

Status local_task(JobControl& control, int source, const SiteRoot& root,
                  const std::string& target_rel) {
  if (has_nul(target_rel)) return fail(invalid_argument_text());
  struct stat st;
  if (::fstat(source, &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
  if (auto made = make_dirs_beneath(root, before_last_piece(trim_slashes(target_rel))); !made)
    return made;
  auto target = find_site_item(root, target_rel, LastLink::Keep);
  if (!target) return std::move(target).take_error();
  if (target->name.empty()) return fail(os_error_text(EISDIR));
  const int dir = target->dir.get();
  // Mode 0600 keeps other users out until the source's bits are applied.
  auto temp = create_temp_at(dir, target->name, kPartialSuffix, 0600);
  if (!temp) return std::move(temp).take_error();
  auto copied = write_copy(source, st, temp->fd);
  if (!copied) {
    remove_leftover_at(dir, temp->name);
    return std::move(copied).take_error();
  }
  if (::renameat(dir, temp->name.c_str(), dir, target->name.c_str()) != 0) {
    // The error is taken before the cleanup, whose own system calls may change errno.
    Error error = last_os_error();
    remove_leftover_at(dir, temp->name);
    return error;
  }
  control.add_bytes(*copied);
  return {};
}

}  // namespace sk
