// The Unix long form of a listing line:
//   kind+permissions  links  owner  group  size  month day (year | hh:mm)  name
// for example "-rw-r--r-- 1 u g 12 Mar 1 10:15 a.txt". Fields are separated by white space;
// the name is the rest of the line (for a link, cut before " -> target").
#include <algorithm>
#include <string>

#include "ftp/list_line.h"
#include "ftp/list_scan.h"
#include "ftp/utc_time.h"

namespace sk {

namespace {

constexpr int64_t kFutureSlack = 15552000;  // 180 days

bool is_permission_letter(char c) {
  return c == '-' || c == 'r' || c == 'w' || c == 'x' || c == 's' || c == 'S' || c == 't' ||
         c == 'T';
}

// "hh:mm" with one or two digits each; none when it is not of that shape.
std::optional<std::pair<int, int>> clock_time(std::string_view t) {
  const size_t colon = t.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view h = t.substr(0, colon);
  const std::string_view m = t.substr(colon + 1);
  if (!all_digits(h) || !all_digits(m) || h.size() > 2 || m.size() > 2) return std::nullopt;
  return std::make_pair(std::stoi(std::string(h)), std::stoi(std::string(m)));
}

struct UnixTime {
  int64_t seconds = 0;
  TimePrecision precision = TimePrecision::Day;
};

// The time of "month day year" (a day) or "month day hh:mm" (a minute); none when it names
// no valid time.
std::optional<UnixTime> listed_time(std::string_view month, std::string_view day,
                                    std::string_view year_or_time, int64_t now) {
  const auto m = english_month(month);
  if (!m || !all_digits(day) || day.size() > 2) return std::nullopt;
  UtcDateTime t;
  t.month = *m;
  t.day = std::stoi(std::string(day));
  if (year_or_time.size() == 4 && all_digits(year_or_time)) {
    t.year = std::stoi(std::string(year_or_time));
    if (!is_valid_utc(t)) return std::nullopt;
    return UnixTime{utc_seconds(t), TimePrecision::Day};
  }
  const auto hm = clock_time(year_or_time);
  if (!hm) return std::nullopt;
  t.hour = hm->first;
  t.minute = hm->second;
  // The current year, unless that puts the time more than 180 days ahead (or names a day the
  // current year lacks, such as 29 February): then the year before.
  t.year = utc_year(now);
  if (is_valid_utc(t) && utc_seconds(t) - now <= kFutureSlack) {
    return UnixTime{utc_seconds(t), TimePrecision::Minute};
  }
  t.year -= 1;
  if (!is_valid_utc(t)) return std::nullopt;
  return UnixTime{utc_seconds(t), TimePrecision::Minute};
}

}  // namespace

std::optional<ListedEntry> listed_unix_line(std::string_view line, int64_t now) {
  ListScan scan{line};
  const std::string_view mode = scan.field();
  if (mode.size() != 10 || (mode[0] != '-' && mode[0] != 'l' && mode[0] != 'd')) {
    return std::nullopt;
  }
  for (char c : mode.substr(1)) {
    if (!is_permission_letter(c)) return std::nullopt;
  }
  const std::string_view links = scan.field();
  const std::string_view owner = scan.field();
  const std::string_view group = scan.field();
  const std::string_view size = scan.field();
  const std::string_view month = scan.field();
  const std::string_view day = scan.field();
  const std::string_view year_or_time = scan.token();
  if (!all_digits(links) || owner.empty() || group.empty() || month.empty()) return std::nullopt;
  const auto bytes = parse_u64(size);
  const auto name = trailing_name(scan);
  if (!bytes || !name) return std::nullopt;
  const auto time = listed_time(month, day, year_or_time, now);
  if (!time) return std::nullopt;

  ListedEntry listed;
  listed.precision = time->precision;
  FileEntry& e = listed.entry;
  e.isDir = mode[0] == 'd';
  e.link = mode[0] == 'l';
  e.size = *bytes;
  e.mtime = time->seconds > 0 ? time->seconds : 0;
  e.name = std::string(*name);
  if (e.link) {
    const size_t arrow = e.name.find(" -> ");
    if (arrow != std::string::npos) listed.link_target = e.name.substr(arrow + 4);
    e.name.resize(std::min(arrow, e.name.size()));
  }
  if (e.name.empty()) return std::nullopt;
  return listed;
}

std::optional<FileEntry> entry_from_unix_line(std::string_view line, int64_t now) {
  auto listed = listed_unix_line(line, now);
  if (!listed) return std::nullopt;
  return std::move(listed->entry);
}

}  // namespace sk
