/*
 * Sorts one listing line into entry, skipped or unread, and holds number and name helpers that the
 * form readers share. read_list_line drops summaries and special files first, hands the rest to a
 * single form reader and checks the name that comes back; the functions after it narrow its result
 * to an entry. No state is kept, and the clock is read only by the overload without `now`.
 */
#include "ftp/list_line.h"

#include <chrono>
#include <limits>

#include "ftp/list_scan.h"

namespace sk {

namespace {

// "total 12" as ls prints it before the entries (a unit letter may follow the number).
bool is_summary_line(std::string_view line) {
  ListScan scan{line};
  if (scan.token() != "total" || scan.skip_space() == 0) return false;
  const std::string_view count = scan.token();
  scan.skip_space();
  // Only the first character must be a digit, so "total 12K" passes, while "total 12 a.txt" fails
  // at_end.
  return !count.empty() && is_ascii_digit(count[0]) && scan.at_end();
}

bool is_dot_name(const std::string& name) {
  return name == "." || name == "..";
}

// The form the line's start calls for, read by that form's reader alone.
std::optional<ListedEntry> read_claimed_form(std::string_view line, int64_t now) {
  if (starts_as_unix_line(line)) return listed_unix_line(line, now);
  if (starts_as_dos_line(line)) {
    auto dos = entry_from_dos_line(line);
    if (!dos) return std::nullopt;
    return ListedEntry{std::move(*dos), TimePrecision::Minute, {}};
  }
  auto facts = entry_from_fact_line(line);
  if (!facts) return std::nullopt;
  return ListedEntry{std::move(*facts), TimePrecision::Second, {}};
}

}  // namespace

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
    // Tests before multiplying, so v never wraps: at v = 1844674407370955161 a next digit 5 still
    // fits, giving the largest value, and 6 gives none.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::string_view> trailing_name(ListScan& scan) {
  const size_t blanks = scan.skip_space();
  if (blanks == 0) return std::nullopt;
  if (!scan.at_end()) return scan.rest();
  // Only blanks are left: one is just the separator, but of two or more the last is the name.
  if (blanks < 2) return std::nullopt;
  return scan.line.substr(scan.line.size() - 1);
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

ReadLine read_list_line(std::string_view line, int64_t now) {
  ReadLine read;
  // Must precede the form readers: listed_unix_line refuses device kinds, so such a line would end
  // up Unread.
  if (is_summary_line(line) || is_unix_special_file(line)) {
    read.kind = LineKind::Skipped;
    return read;
  }
  auto listed = read_claimed_form(line, now);
  if (!listed || !is_plain_name(listed->entry.name)) return read;
  read.kind = is_dot_name(listed->entry.name) ? LineKind::Skipped : LineKind::Entry;
  read.listed = std::move(*listed);
  return read;
}

std::optional<ListedEntry> listed_entry_from_line(std::string_view line, int64_t now) {
  ReadLine read = read_list_line(line, now);
  // Skipped dot names still carry their entry and pass here; summaries and special files have an
  // empty name and do not.
  if (read.kind == LineKind::Unread || read.listed.entry.name.empty()) return std::nullopt;
  return std::move(read.listed);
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
