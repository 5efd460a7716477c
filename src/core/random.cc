/*
 * Fills buffers from getrandom(), with an aborting variant on top.
 */
#include "core/random.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdlib>

#include "core/os_error.h"

namespace sk {

Status fill_random(void* buf, size_t len) {
  auto* p = static_cast<uint8_t*>(buf);
  size_t got = 0;
  while (got < len) {
    // May deliver less than asked: after 300 of 512 bytes, the next round asks for 212.
    ssize_t n = retry_eintr([&] { return ::getrandom(p + got, len - got, 0); });
    if (n < 0) return fail(kRandomSourceUnavailable + os_error_text(errno));
    got += static_cast<size_t>(n);
  }
  return {};
}

void random_bytes(void* buf, size_t len) {
  if (!fill_random(buf, len).ok()) std::abort();
}

}  // namespace sk
