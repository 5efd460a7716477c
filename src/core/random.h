// fill_random and random_bytes: the one way this program draws random bytes (salts, nonces,
// codes, ids), from the system's random source, getrandom(2). Safe from any thread.
#pragma once

#include <cstddef>

#include "core/result.h"

namespace sk {

// The start of the text of a failed draw; the system's error text follows.
inline constexpr const char* kRandomSourceUnavailable = "Zufallsquelle nicht verfügbar: ";

// Fills `buf` with `len` random bytes, or fails with "Zufallsquelle nicht verfügbar: {}" and
// the system's text (`buf` may then be partly filled). A draw cut short by a signal goes on.
Status fill_random(void* buf, size_t len);

// fill_random for the draws that nothing can go on without (ids, names of temporary files):
// aborts when the source fails, which on Linux only happens when the kernel lacks getrandom.
void random_bytes(void* buf, size_t len);

}  // namespace sk
