/*
 * Reads a version text leniently into three numbers, with 0 for each piece that cannot be read.
 */
#include "update/version.h"

#include <string>

#include "core/unicode.h"

namespace sk {
namespace {

uint64_t read_piece(std::string_view piece) {
  if (piece.empty()) return 0;
  uint64_t n = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so `n` cannot wrap: with n = 1844674407370955161 a next digit 5
    // still fits, while 6 makes the piece 0.
    if (n > (UINT64_MAX - digit) / 10) return 0;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace

VersionTriple parse_version(std::string_view text) {
  const std::string trimmed = trim_white_space(text);
  std::string_view rest = trimmed;
  while (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  rest = rest.substr(0, rest.find_first_of("-+"));
  uint64_t pieces[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const size_t dot = rest.find('.');
    pieces[i] = read_piece(rest.substr(0, dot));
    // "1.2" stops here with the third number still 0.
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return VersionTriple{pieces[0], pieces[1], pieces[2]};
}

}  // namespace sk
