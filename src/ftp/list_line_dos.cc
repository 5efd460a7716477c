// The DOS form of a listing line, as IIS and other Windows servers send it:
//   MM-DD-YY[YY]  hh:mm[AM|PM]  (<DIR> | size)  name
// for example "01-15-24  10:30AM  1,234 a.txt" or "01-15-2024  22:30  1,234 a.txt". Times are
// 12- or 24-hour clock times in UTC; the size may carry thousands separators.
#include <string>

#include "ftp/list_line.h"
#include "ftp/list_scan.h"
#include "ftp/utc_time.h"

namespace sk {

namespace {

// Two digits at `s[at]`, or -1.
int two_digits(std::string_view s, size_t at) {
  if (at + 2 > s.size() || !is_ascii_digit(s[at]) || !is_ascii_digit(s[at + 1])) return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// "MM-DD-YY" or "MM-DD-YYYY" at the start of the line; two-digit years 70..99 are
// 1970..1999, 00..69 2000..2069.
bool read_date(ListScan& scan, UtcDateTime& t) {
  const std::string_view s = scan.line;
  if (!starts_as_dos_line(s)) return false;
  t.month = two_digits(s, 0);
  t.day = two_digits(s, 3);
  const int yy = two_digits(s, 6);
  if (yy < 0) return false;
  scan.pos = 8;
  const int low = two_digits(s, 8);
  if (low >= 0) {
    t.year = yy * 100 + low;
    scan.pos = 10;
  } else {
    t.year = yy >= 70 ? 1900 + yy : 2000 + yy;
  }
  return scan.at_end() || is_ascii_space(s[scan.pos]);
}

// "hh:mm" (the hour with one or two digits), then either "AM"/"PM", perhaps after white space,
// with an hour 1..12, or nothing of that kind and a 24-hour time.
bool read_clock(ListScan& scan, UtcDateTime& t) {
  const std::string_view s = scan.line;
  const size_t at = scan.pos;
  const size_t colon = s.find(':', at);
  if (colon == std::string_view::npos || colon == at || colon > at + 2) return false;
  const std::string_view h = s.substr(at, colon - at);
  const int minute = two_digits(s, colon + 1);
  if (!all_digits(h) || minute < 0) return false;
  const int hour = h.size() == 1 ? h[0] - '0' : two_digits(s, at);
  scan.pos = colon + 3;
  if (!scan.at_end() && !is_ascii_space(s[scan.pos]) && s[scan.pos] != 'A' && s[scan.pos] != 'P') {
    return false;
  }
  const size_t after_time = scan.pos;
  scan.skip_space();
  const std::string_view marker = s.substr(scan.pos, 2);
  const bool has_marker = (marker == "AM" || marker == "PM") &&
                          (scan.pos + 2 == s.size() || is_ascii_space(s[scan.pos + 2]));
  t.minute = minute;
  if (!has_marker) {
    scan.pos = after_time;
    t.hour = hour;
    return hour <= 23;
  }
  scan.pos += 2;
  if (hour < 1 || hour > 12) return false;
  t.hour = hour % 12 + (marker == "PM" ? 12 : 0);
  return true;
}

std::optional<uint64_t> size_without_commas(std::string_view digits) {
  std::string plain;
  for (char c : digits) {
    if (c != ',') plain += c;
  }
  return parse_u64(plain);
}

}  // namespace

bool starts_as_dos_line(std::string_view line) {
  return line.size() >= 8 && two_digits(line, 0) >= 0 && two_digits(line, 3) >= 0 &&
         line[2] == '-' && line[5] == '-';
}

std::optional<FileEntry> entry_from_dos_line(std::string_view line) {
  ListScan scan{line};
  UtcDateTime t;
  if (!read_date(scan, t) || scan.skip_space() == 0 || !read_clock(scan, t)) return std::nullopt;
  if (!is_valid_utc(t) || scan.skip_space() == 0) return std::nullopt;

  FileEntry e;
  if (scan.rest().starts_with("<DIR>")) {
    e.isDir = true;
    scan.pos += 5;
  }
  const size_t size_start = scan.pos;
  while (!scan.at_end() && (is_ascii_digit(line[scan.pos]) || line[scan.pos] == ',')) ++scan.pos;
  const std::string_view size = line.substr(size_start, scan.pos - size_start);
  const auto name = trailing_name(scan);
  if (!name) return std::nullopt;
  if (!e.isDir) {
    const auto bytes = size_without_commas(size);
    if (!bytes) return std::nullopt;
    e.size = *bytes;
  }
  e.name = std::string(*name);
  const int64_t seconds = utc_seconds(t);
  e.mtime = seconds > 0 ? seconds : 0;
  return e;
}

}  // namespace sk
