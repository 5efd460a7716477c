/*
 * Starts disk writes for a growing file in whole steps, leaving the unfinished tail for a later
 * call.
 */
#include "jobs/write_behind.h"

#include <fcntl.h>

namespace sk {

void write_behind(WriteBehind& file, uint64_t written) {
  // `started` never passes `written`, or the unsigned difference would wrap. With 20 MiB written
  // and none started, two steps of 8 MiB run and 4 MiB wait.
  while (written - file.started >= kWriteBehindStep) {
    (void)::sync_file_range(file.fd, static_cast<off_t>(file.started),
                            static_cast<off_t>(kWriteBehindStep), SYNC_FILE_RANGE_WRITE);
    file.started += kWriteBehindStep;
  }
}

}  // namespace sk
