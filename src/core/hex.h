// Hexadecimal digits: the value of one digit as the readers of escapes take it, and a byte as
// the two lower-case digits that ids, temporary names and JSON escapes are written with.
// Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

namespace sk {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends `byte` as two lower-case digits: 0x0f as "0f".
inline void append_hex_byte(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0f];
}

}  // namespace sk
