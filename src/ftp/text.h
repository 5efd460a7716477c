// Small text helpers of the FTP engine: lossy UTF-8 decoding and ASCII classes used by the
// reply reader and the listing parser. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace sk {

// `bytes` as UTF-8 with every ill-formed sequence replaced by U+FFFD (one replacement per
// maximal ill-formed subpart).
std::string utf8_lossy(std::string_view bytes);

inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// The white space that separates the fields of a listing line: space, tab, LF, VT, FF, CR.
inline bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace sk
