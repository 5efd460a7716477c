/*
 * Takes an exclusive flock on a file in the data folder and clears leftovers once the lock is
 * held. The cleanup must stay after the lock, or it could delete temporary files another process
 * is still writing.
 */
#include "app/data_dir_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "core/debug_log.h"
#include "core/file_write.h"
#include "core/os_error.h"

namespace sk {

Result<DataDirClaim> claim_data_dir(const std::filesystem::path& data_dir) {
  if (auto st = create_private_dir(data_dir); !st) return std::move(st).take_error();
  const auto path = data_dir / kInstanceLockFileName;
  DataDirClaim claim;
  claim.lock = UniqueFd(retry_eintr([&] {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  }));
  if (!claim.lock.valid()) return fail(path.string() + ": " + os_error_text(errno));
  // The mode given to open applies only to a newly created file, so an existing one is narrowed
  // here; a failure is logged and the claim goes on.
  if (::fchmod(claim.lock.get(), kPrivateFileMode) != 0) {
    const int error = errno;
    debug_log([&] { return path.string() + ": mode not narrowed: " + os_error_text(error); });
  }
  if (retry_eintr([&] { return ::flock(claim.lock.get(), LOCK_EX | LOCK_NB); }) != 0) {
    if (errno != EWOULDBLOCK) return fail(path.string() + ": " + os_error_text(errno));
    claim.lock.reset();
    // A taken folder is returned as a success, so callers must check in_use.
    claim.in_use = true;
    return claim;
  }
  // No other process writes here now: temporary files still lying about are from a kill.
  for (const char* sub : {"", "sync", "lang"}) remove_stale_temp_files(data_dir / sub);
  return claim;
}

std::string data_dir_in_use_text(const std::filesystem::path& data_dir) {
  return "Der Datenordner " + data_dir.string() +
         " wird bereits von einem anderen StageKeeper-Prozess verwendet";
}

}  // namespace sk
