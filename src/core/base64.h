// Base64 with the standard alphabet of RFC 4648 ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "="
// padding. The encoder always pads; the decoder is strict: canonical padding only, zero
// trailing bits, and no white space or any other character. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sk {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or none when `text` is not canonical padded Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace sk
