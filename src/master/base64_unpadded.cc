/*
 * Works through the padded codec of core/base64: encoding strips the trailing "=", decoding puts
 * it back first.
 */
#include "master/base64_unpadded.h"

#include "core/base64.h"

namespace sk {

std::string base64_unpadded_encode(const uint8_t* data, size_t len) {
  std::string text = base64_encode(std::string_view(reinterpret_cast<const char*>(data), len));
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::optional<std::vector<uint8_t>> base64_unpadded_decode(std::string_view text) {
  if (text.find('=') != std::string_view::npos || text.size() % 4 == 1) return std::nullopt;
  std::string padded(text);
  // A length of 6 gets two "=", 7 gets one and 8 none, since the outer % 4 turns 4 into 0.
  padded.append((4 - text.size() % 4) % 4, '=');
  auto bytes = base64_decode(padded);
  if (!bytes) return std::nullopt;
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace sk
