// Unicode helpers over ICU: full lower-case mapping, White_Space trimming and UTF-8 checks.
// Pure functions, safe from any thread. Input that is not valid UTF-8 is handled bytewise
// where noted.
#pragma once

#include <string>
#include <string_view>

namespace sk {

// The full Unicode lower-case mapping of the whole text (final sigma included).
// Text that is not valid UTF-8 is returned unchanged.
std::string to_lower(std::string_view text);

// `text` without the characters of the Unicode White_Space property at both ends.
std::string trim_white_space(std::string_view text);

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view text);

// `text` as valid UTF-8: each maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace sk
