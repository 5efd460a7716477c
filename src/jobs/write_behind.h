// WriteBehind: the disk writes of a download started while it is still arriving, one step
// behind the data, so the sync that makes the download durable at the end of its job finds
// most of the file written already instead of waiting for all of it. Job worker threads.
#pragma once

#include <cstdint>

namespace sk {

inline constexpr uint64_t kWriteBehindStep = uint64_t(8) << 20;

// A file written from its start.
struct WriteBehind {
  int fd = -1;           // not owned
  uint64_t started = 0;  // write-back has been started up to this offset
};

// After a write that brought the data to `written` bytes: starts the write-back of each whole
// step behind it (sync_file_range, which does not wait for the disk). Only a hint: a file
// system that cannot do this leaves everything to the final sync.
void write_behind(WriteBehind& file, uint64_t written);

}  // namespace sk
