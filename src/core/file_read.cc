/*
 * Gathers a descriptor's bytes in blocks of up to 64 KiB until read gives 0; a failure drops what
 * was gathered.
 */
#include "core/file_read.h"

#include <unistd.h>

#include "core/os_error.h"

namespace sk {

Result<std::string> read_to_end(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::read(fd, buf, sizeof buf); });
    if (n < 0) return last_os_error();
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace sk
