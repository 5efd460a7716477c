// Reading an open descriptor to its end. Blocking; any thread.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

// Everything left to read on `fd`; the error is the system's text.
Result<std::string> read_to_end(int fd);

}  // namespace sk
