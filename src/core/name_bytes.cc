#include "core/name_bytes.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace sk {
namespace {

constexpr UChar32 kEscapeBase = 0xEF00;  // byte 0xNN travels as U+EF00+NN
constexpr UChar32 kFirstEscape = 0xEF80;
constexpr UChar32 kLastEscape = 0xEFFF;

bool is_escape(UChar32 c) {
  return c >= kFirstEscape && c <= kLastEscape;
}

void append_code_point(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  int32_t len = 0;
  U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buf), len, c);
  out.append(buf, static_cast<size_t>(len));
}

// Walks `bytes` by code point: `on_char` gets each well-formed character's bytes and its code
// point, `on_byte` each byte that is not part of one.
template <class OnChar, class OnByte>
void walk_utf8(std::string_view bytes, OnChar&& on_char, OnByte&& on_byte) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto n = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) {
      for (int32_t k = start; k < i; ++k) on_byte(s[k]);
    } else {
      on_char(bytes.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)), c);
    }
  }
}

// Windows-1252's characters for 0x80..0x9F; the five it leaves undefined keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

UChar32 cp1252(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

}  // namespace

std::string name_to_json(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto escape = [&](uint8_t b) { append_code_point(out, kEscapeBase + b); };
  walk_utf8(
      bytes,
      [&](std::string_view one, UChar32 c) {
        if (!is_escape(c)) {
          out.append(one);
          return;
        }
        for (char b : one) escape(static_cast<uint8_t>(b));
      },
      escape);
  return out;
}

std::optional<std::string> name_from_json(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool well_formed = true;
  walk_utf8(
      text,
      [&](std::string_view one, UChar32 c) {
        if (is_escape(c))
          out.push_back(static_cast<char>(c - kEscapeBase));
        else
          out.append(one);
      },
      [&](uint8_t) { well_formed = false; });
  // Only the one form of the bytes is taken, so no name has two spellings.
  if (!well_formed || name_to_json(out) != text) return std::nullopt;
  return out;
}

std::string readable_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  walk_utf8(
      bytes, [&](std::string_view one, UChar32) { out.append(one); },
      [&](uint8_t b) { append_code_point(out, cp1252(b)); });
  return out;
}

}  // namespace sk
