/*
 * Reads one listing line by trying the three forms in turn, and holds the number and name helpers
 * those parsers share. The name check runs once, after a form has accepted the line, so a form
 * called directly does not apply it.
 */
#include "ftp/list_line.h"

#include <chrono>
#include <limits>

#include "ftp/list_scan.h"

namespace sk {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_ascii_digit(c)) return false;
  }
  return true;
}

std::optional<uint64_t> parse_u64(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v cannot wrap: with v at 1844674407370955161 a next digit of 5
    // still fits the 64-bit maximum, while 6 gives none.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::string_view> trailing_name(ListScan& scan) {
  const size_t blanks = scan.skip_space();
  if (blanks == 0) return std::nullopt;
  if (!scan.at_end()) return scan.rest();
  // At the end of the line one blank is merely the separator; from two on, the last is taken as
  // the name.
  if (blanks < 2) return std::nullopt;
  return scan.line.substr(scan.line.size() - 1);
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<ListedEntry> listed_entry_from_line(std::string_view line, int64_t now) {
  std::optional<ListedEntry> listed = listed_unix_line(line, now);
  if (!listed) {
    if (auto dos = entry_from_dos_line(line)) {
      listed = ListedEntry{std::move(*dos), TimePrecision::Minute, {}};
    } else if (auto facts = entry_from_fact_line(line)) {
      listed = ListedEntry{std::move(*facts), TimePrecision::Second, {}};
    }
  }
  // A bad name rejects the line for good: a Unix line naming a/b is not offered to the other
  // forms.
  if (!listed || !is_plain_name(listed->entry.name)) return std::nullopt;
  return listed;
}

std::optional<FileEntry> entry_from_list_line(std::string_view line, int64_t now) {
  auto listed = listed_entry_from_line(line, now);
  if (!listed) return std::nullopt;
  return std::move(listed->entry);
}

std::optional<FileEntry> entry_from_list_line(std::string_view line) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return entry_from_list_line(line, now.count());
}

}  // namespace sk
