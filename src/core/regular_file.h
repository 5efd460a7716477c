// Opening a file whose contents are to be read or written, refusing anything that is not a
// regular file: a named pipe, socket or device (also reached through a link) would block the
// caller or hand it endless data. The open itself never blocks. Any thread.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "core/result.h"
#include "core/unique_fd.h"

namespace sk {

// The text of a refused open.
inline constexpr const char* kNotRegularFileText = "Keine reguläre Datei";

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY with O_CREAT and O_TRUNC as wanted; close
// on exec is added) and `mode` for a new file. The open does not block: the path is checked
// first, opened with O_NONBLOCK and O_NOCTTY, checked again on the open descriptor, and then
// set back to blocking. A folder fails with the system's "Is a directory" text; a named pipe,
// socket or device with kNotRegularFileText; other failures with the system's text.
Result<UniqueFd> open_regular_file(const std::string& path, int flags, mode_t mode = 0666);

// open_regular_file for the entry `name` of the folder `dir` ("" is the folder itself), never
// through a link at that name: a link there fails with the system's text.
Result<UniqueFd> open_regular_at(int dir, const std::string& name, int flags, mode_t mode = 0666);

// The whole contents of the regular file at `path`; errors as above.
Result<std::string> read_regular_file(const std::string& path);

// read_regular_file for a file of at most `max_bytes`: a larger one (by its size, or by what
// it holds when it grows while it is read) fails with `too_large` before more is read.
Result<std::string> read_bounded_file(const std::string& path, uint64_t max_bytes,
                                      const std::string& too_large);

}  // namespace sk
