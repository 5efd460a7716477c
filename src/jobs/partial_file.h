// The hidden partial file of a download: created new at its name, so nothing planted there can
// redirect the write, and disk reserved for it in bounded steps ahead of the data, so a listed
// size cannot make it hold more than the data that arrived plus one step. Job worker threads.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "core/unique_fd.h"

namespace sk {

// Removes a regular file or a link at `path` (the link itself, never what it points to) and
// creates the file new (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0666 less the umask), open for
// writing. Anything else at the name (a folder, a pipe) is left alone, and the creation fails
// with "File exists". The error is the system's text.
Result<UniqueFd> create_partial_file(const std::string& path);

// create_partial_file for the entry `name` of the folder `dir`.
Result<UniqueFd> create_partial_file_at(int dir, const std::string& name);

// The longest name a file system takes (bytes of one path piece).
inline constexpr size_t kMaxNameBytes = 255;

// The name of the partial file of a download to a file named `name`, in the same folder:
// "{name}.twpart" when that fits kMaxNameBytes, else a short hidden name of its own
// (".{first 200 bytes of name}.{16 random hex digits}.twpart"), so every target name that fits
// has a partial name that fits too. Both end in ".twpart", which scans leave out. A `name`
// longer than kMaxNameBytes fails with the system's "File name too long".
Result<std::string> download_partial_name(const std::string& name);

// Disk reserved for a file that is written from its start.
struct DiskReservation {
  int fd = -1;            // not owned; the file being written
  uint64_t limit = 0;     // never reserved past this size
  uint64_t step = 0;      // never reserved further than this ahead of the data
  uint64_t reserved = 0;  // the reservation reaches this offset
};

// Before a write at `written`: once the data has reached the end of the reservation, reserves
// the next `step` bytes (up to `limit`) without changing the file's length. Receiving into
// reserved space costs the kernel about half as much as growing the file one chunk at a time.
// Only a hint: a file system that cannot reserve leaves the writes to allocate as they go.
void reserve_ahead(DiskReservation& reservation, uint64_t written);

}  // namespace sk
