/*
 * Converts bytes to padded Base64 and back, using one alphabet and a reverse table derived from it
 * at compile time. Both directions work through a 24-bit number that holds three bytes or four
 * 6-bit digits.
 */
#include "core/base64.h"

#include <array>
#include <cstdint>

namespace sk {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each byte, or -1 for a byte outside the alphabet.
constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> t{};
  // Zero cannot mark a foreign byte, because it is the value of "A".
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kValues = make_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero. "M" (0x4D) becomes 0x4D0000, whose first two digits are 19
    // and 16, which gives "TQ==".
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  // A text that is not empty has at least four characters after the length check, so the second
  // last one exists.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const size_t digits = last ? 4 - pad : 4;
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Padding positions count as zero, which keeps the shifts the same for each group.
      int v = k < digits ? kValues[static_cast<uint8_t>(text[i + k])] : 0;
      if (v < 0) return std::nullopt;  // also "=" anywhere but the padding
      n = n << 6 | static_cast<uint32_t>(v);
    }
    out += static_cast<char>(n >> 16);
    if (digits >= 3) out += static_cast<char>((n >> 8) & 0xff);
    if (digits == 4) out += static_cast<char>(n & 0xff);
    // The bits the padding leaves over must be zero, or the text is not canonical.
    if (digits == 3 && (n & 0xff) != 0) return std::nullopt;
    // "TQ==" leaves 0 in the low 16 bits and passes; "TR==" would give the same byte but leaves
    // 0x1000 and is refused.
    if (digits == 2 && (n & 0xffff) != 0) return std::nullopt;
  }
  return out;
}

}  // namespace sk
