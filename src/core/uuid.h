// Random version-4 UUIDs as lower-case hyphenated text (8-4-4-4-12 hex digits),
// drawn from getrandom(2). Safe from any thread.
#pragma once

#include <string>

namespace sk {

std::string new_uuid_v4();

// Fills `buf` with `len` bytes from the system's random source; aborts when the source fails,
// which on Linux only happens when the kernel lacks getrandom.
void random_bytes(void* buf, size_t len);

}  // namespace sk
