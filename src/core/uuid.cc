/*
 * Turns 16 random bytes into text after fixing six of their bits.
 */
#include "core/uuid.h"

#include <cstdint>

#include "core/hex.h"
#include "core/random.h"

namespace sk {

std::string new_uuid_v4() {
  uint8_t b[16];
  random_bytes(b, sizeof b);
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Two digits a byte: hyphens fall after 8, 12, 16 and 20 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    append_hex_byte(out, b[i]);
  }
  return out;
}

}  // namespace sk
