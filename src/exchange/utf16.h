// UTF-16 as the Windows registry holds its texts: conversion to UTF-8 (ill-formed UTF-16 as
// U+FFFD) and from UTF-8 (invalid bytes as U+FFFD), and the little-endian byte form.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace sk {

std::string utf16_to_utf8(std::u16string_view text);

// Appends the UTF-16 units of the one character that starts at `text[i]` and moves `i` past
// it; a byte that starts no valid character becomes U+FFFD and is passed alone.
void append_utf8_char_as_utf16(std::string_view text, size_t& i, std::u16string& out);

std::string utf16_to_le_bytes(std::u16string_view text);
// An odd last byte is dropped.
std::u16string utf16_from_le_bytes(std::string_view bytes);

}  // namespace sk
