// ListScan: the cursor the listing-line parsers share, over one line. A small value; the line
// it views must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ftp/text.h"

namespace sk {

struct ListScan {
  std::string_view line;
  size_t pos = 0;

  bool at_end() const { return pos >= line.size(); }
  std::string_view rest() const { return line.substr(pos); }

  // Skips white space; answers how much was skipped.
  size_t skip_space() {
    const size_t start = pos;
    while (!at_end() && is_ascii_space(line[pos])) ++pos;
    return pos - start;
  }
  // The run of characters up to the next white space (empty at white space or the end).
  std::string_view token() {
    const size_t start = pos;
    while (!at_end() && !is_ascii_space(line[pos])) ++pos;
    return line.substr(start, pos - start);
  }
  // A token followed by at least one blank, which is skipped; empty when there is none.
  std::string_view field() {
    const std::string_view t = token();
    if (t.empty() || skip_space() == 0 || at_end()) return {};
    return t;
  }
};

// All characters are ASCII digits (and there is at least one).
bool all_digits(std::string_view s);

// `s` as an unsigned 64-bit decimal number; none when empty, not all digits, or too large.
std::optional<uint64_t> parse_u64(std::string_view s);

// The name at the end of a line: after the separating white space at `scan.pos` (at least one
// character of it), the rest of the line. As a line ending in blanks leaves no other text, the
// last blank then is the name. None when no name is there.
std::optional<std::string_view> trailing_name(ListScan& scan);

// A name that can name one listed item: not empty, without "/" and without NUL.
bool is_plain_name(std::string_view name);

}  // namespace sk
