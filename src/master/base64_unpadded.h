// Unpadded standard Base64 (A-Z, a-z, 0-9, "+", "/", no "="), as the salts and hashes of
// password hash strings use it. Decoding is strict: any other character, padding, a length
// that no byte count encodes to, or set bits after the last whole byte are refused.
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

std::string base64_unpadded_encode(const uint8_t* data, size_t len);

std::optional<std::vector<uint8_t>> base64_unpadded_decode(std::string_view text);

}  // namespace sk
