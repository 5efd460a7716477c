/*
 * Creates the partial file of a download, picks its name and reserves disk for it. Both creators
 * first clear a regular file or link from the name and then create exclusively, so an entry that
 * appears in between makes the creation fail instead of being opened. The reservation's progress
 * is kept in the caller's struct between writes.
 */
#include "jobs/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/file_write.h"
#include "core/hex.h"
#include "core/os_error.h"
#include "core/random.h"

namespace sk {

Result<UniqueFd> create_partial_file(const std::string& path) {
  if (has_nul(path)) return fail(invalid_argument_text());
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    // ENOENT is accepted: the entry vanished after the check, which leaves the name free as
    // wanted.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_os_error();
  }
  return create_new_file(path, 0666);
}

Result<UniqueFd> create_partial_file_at(int dir, const std::string& name) {
  if (has_nul(name) || name.empty()) return fail(invalid_argument_text());
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return last_os_error();
  }
  return create_new_file_at(dir, name, 0666);
}

Result<std::string> download_partial_name(const std::string& name) {
  if (name.size() > kMaxNameBytes) return os_error(ENAMETOOLONG);
  const std::string suffix = kPartialSuffix;
  // With the 7-byte suffix, a name of 248 bytes still fits as it is; from 249 on the hidden form
  // is used.
  if (name.size() + suffix.size() <= kMaxNameBytes) return name + suffix;
  constexpr size_t kKeep = 200;  // with ".", ".", 16 digits and the suffix: 225 bytes
  unsigned char random[8];
  random_bytes(random, sizeof random);
  std::string hidden = "." + name.substr(0, kKeep) + ".";
  for (unsigned char byte : random) append_hex_byte(hidden, byte);
  return hidden + suffix;
}

void reserve_ahead(DiskReservation& r, uint64_t written) {
  // With limit 100 and step 40, calls at 0, 40 and 80 reserve up to 40, 80 and 100; later calls
  // return here.
  if (written < r.reserved || r.reserved >= r.limit) return;
  constexpr uint64_t kMaxOffset = uint64_t(std::numeric_limits<off_t>::max());
  const uint64_t end = std::min({r.limit, written + r.step, kMaxOffset});
  // Also taken when the data has already passed `limit`; fallocate needs a length above zero.
  if (end <= written) {  // at the largest offset a file can have: nothing more to reserve
    r.reserved = r.limit;
    return;
  }
  r.reserved = end;  // also when the reservation fails: the next try comes a step later
  (void)::fallocate(r.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written),
                    static_cast<off_t>(end - written));
}

}  // namespace sk
