/*
 * Converts between UTF-16, UTF-8 and little-endian bytes with the help of ICU's macros. U16_NEXT
 * and U8_NEXT advance the index they are given, which is why the loop over them has no step of its
 * own.
 */
#include "exchange/utf16.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace sk {

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(text.data(), i, length, c);
    if (U_IS_SURROGATE(c)) c = 0xFFFD;  // a lone half of a pair
    // Four bytes are the longest UTF-8 form, and `c` is a valid code point by now, as the
    // unchecked append requires.
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), n, c);
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// `i` must be below text.size(), since the first byte is read without a check.
void append_utf8_char_as_utf16(std::string_view text, size_t& i, std::u16string& out) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t pos = static_cast<int32_t>(i);
  const int32_t length = static_cast<int32_t>(text.size());
  UChar32 c;
  U8_NEXT(s, pos, length, c);
  // U8_NEXT may have passed several bytes of a broken sequence; stepping back to one byte after
  // the start lets the others be tried afresh.
  if (c < 0) {
    c = 0xFFFD;
    pos = static_cast<int32_t>(i) + 1;
  }
  i = static_cast<size_t>(pos);
  if (c <= 0xFFFF) {
    out += static_cast<char16_t>(c);
  } else {
    // Above U+FFFF a pair is needed: U+1F600 becomes D83D DE00.
    out += static_cast<char16_t>(U16_LEAD(c));
    out += static_cast<char16_t>(U16_TRAIL(c));
  }
}

std::string utf16_to_le_bytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    out += static_cast<char>(u & 0xff);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::u16string utf16_from_le_bytes(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  // The casts to uint8_t prevent sign extension: bytes E4 00 must give 00E4, not FFE4.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1])
                                                                      << 8);
  return out;
}

}  // namespace sk
