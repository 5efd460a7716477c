// Reading a file whole: an open descriptor to its end, and a file that must hold UTF-8 text
// (a language pack, an export file). Blocking; any thread.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

// Everything left to read on `fd`; the error is the system's text.
Result<std::string> read_to_end(int fd);

// The whole file at `path` (read_file), when it is valid UTF-8. Fails with "{path}: " and the
// system's text, or with "{path}: stream did not contain valid UTF-8".
Result<std::string> read_utf8_file(const std::string& path);

}  // namespace sk
