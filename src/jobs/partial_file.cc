#include "jobs/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

#include "core/file_write.h"
#include "core/os_error.h"

namespace sk {

Result<UniqueFd> create_partial_file(const std::string& path) {
  if (has_nul(path)) return fail(invalid_argument_text());
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_os_error();
  }
  return create_new_file(path, 0666);
}

Result<TempFile> create_download_partial(const std::string& target) {
  const std::filesystem::path path(target);
  const std::string suffix = kPartialSuffix;
  // A target that no file system here can name fails before any data is fetched for it.
  if (path.filename().native().size() > kMaxNameBytes) return os_error(ENAMETOOLONG);
  if (path.filename().native().size() + suffix.size() > kMaxNameBytes)
    return create_temp_beside(path, suffix, 0666);
  std::string partial = target + suffix;
  auto fd = create_partial_file(partial);
  if (!fd) return std::move(fd).take_error();
  return TempFile{std::move(partial), std::move(*fd)};
}

void reserve_ahead(DiskReservation& r, uint64_t written) {
  if (written < r.reserved || r.reserved >= r.limit) return;
  constexpr uint64_t kMaxOffset = uint64_t(std::numeric_limits<off_t>::max());
  const uint64_t end = std::min({r.limit, written + r.step, kMaxOffset});
  if (end <= written) {  // at the largest offset a file can have: nothing more to reserve
    r.reserved = r.limit;
    return;
  }
  r.reserved = end;  // also when the reservation fails: the next try comes a step later
  (void)::fallocate(r.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written),
                    static_cast<off_t>(end - written));
}

}  // namespace sk
