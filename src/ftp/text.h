// ASCII character classes used by the reply reader and the listing parser.
// Pure functions, safe from any thread.
#pragma once

namespace sk {

inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// The white space that separates the fields of a listing line: space, tab, LF, VT, FF, CR.
inline bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace sk
