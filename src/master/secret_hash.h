// Hashing and verifying secrets (the master password, reset codes) with Argon2 over
// libargon2. Both calls spend about 19 MiB and a noticeable fraction of a second: call them
// from the task pool only, never on the main thread. Safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

// Argon2id v=19, m=19456, t=2, p=1 over the UTF-8 bytes of `secret` with a fresh 16-byte salt
// from the system's random source, 32 bytes of output, as a 97-character PHC string. Fails
// with the hashing library's text, or with "Zufallsquelle nicht verfügbar: {}" (the system's
// message) when no random bytes can be had.
Result<std::string> hash_secret(std::string_view secret);

// True when `secret` hashes to the hash of `phc` under the variant, version, costs, salt and
// associated data that `phc` itself names. A string that does not parse, whose values are out
// of range or whose costs are beyond the bounds of phc_string.h, verifies nothing (and costs
// nothing). Never fails otherwise.
bool verify_secret(std::string_view secret, std::string_view phc);

}  // namespace sk
