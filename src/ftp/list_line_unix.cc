// The Unix long form of a listing line:
//   kind+permissions[+.@]  links  owner  [group]  size  month day (year | hh:mm)  name
// for example "-rw-r--r-- 1 u g 12 Mar 1 10:15 a.txt". Fields are separated by white space;
// the name is the rest of the line after the one blank that follows the date, so leading
// blanks belong to it (for a link, cut before " -> target").
#include <algorithm>
#include <string>
#include <vector>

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

// One white-space separated field of the line and where it ends.
struct Field {
  std::string_view text;
  size_t end = 0;
};

// The first `count` fields of the line (fewer when the line has fewer).
std::vector<Field> leading_fields(std::string_view line, size_t count) {
  std::vector<Field> fields;
  ListScan scan{line};
  while (fields.size() < count) {
    scan.skip_space();
    const std::string_view t = scan.token();
    if (t.empty()) break;
    fields.push_back(Field{t, scan.pos});
  }
  return fields;
}

// The mode field: a kind letter and nine permission letters, perhaps followed by the mark of
// an ACL ("+"), a security context (".") or extended attributes ("@").
bool is_mode_field(std::string_view mode) {
  if (mode.size() == 11 && (mode[10] == '+' || mode[10] == '.' || mode[10] == '@')) {
    mode.remove_suffix(1);
  }
  if (mode.size() != 10) return false;
  const std::string_view kinds = "-dlcbps";
  if (kinds.find(mode[0]) == std::string_view::npos) return false;
  for (char c : mode.substr(1)) {
    if (!is_permission_letter(c)) return false;
  }
  return true;
}

// The fields after the owner: with a group column "group size month day time", without one
// (as GNU ls -o or -G print it) "size month day time".
struct UnixColumns {
  std::string_view size, month, day, year_or_time;
  size_t date_end = 0;  // where the time field ends
};

std::optional<UnixColumns> columns(const std::vector<Field>& f, bool with_group) {
  const size_t at = with_group ? 4 : 3;
  if (f.size() < at + 4 || !all_digits(f[1].text)) return std::nullopt;
  UnixColumns c{f[at].text, f[at + 1].text, f[at + 2].text, f[at + 3].text, f[at + 3].end};
  if (!all_digits(c.size) || !english_month(c.month)) return std::nullopt;
  return c;
}

}  // namespace

bool starts_as_unix_line(std::string_view line) {
  ListScan scan{line};
  return is_mode_field(scan.token());
}

bool is_unix_special_file(std::string_view line) {
  return starts_as_unix_line(line) &&
         std::string_view("cbps").find(line[0]) != std::string_view::npos;
}

std::optional<ListedEntry> listed_unix_line(std::string_view line, int64_t now) {
  const std::vector<Field> f = leading_fields(line, 8);
  if (f.empty() || !is_mode_field(f[0].text)) return std::nullopt;
  const char kind = line[0];
  if (kind != '-' && kind != 'l' && kind != 'd') return std::nullopt;
  auto cols = columns(f, true);
  if (!cols) cols = columns(f, false);
  if (!cols) return std::nullopt;
  const auto bytes = parse_u64(cols->size);
  const auto time = listed_time(cols->month, cols->day, cols->year_or_time, now);
  // The name is everything after the one blank that ends the date, leading blanks included.
  if (!bytes || !time || cols->date_end + 1 >= line.size()) return std::nullopt;
  if (!is_ascii_space(line[cols->date_end])) return std::nullopt;

  ListedEntry listed;
  listed.precision = time->precision;
  FileEntry& e = listed.entry;
  e.isDir = kind == 'd';
  e.link = kind == 'l';
  e.size = *bytes;
  e.mtime = time->seconds > 0 ? time->seconds : 0;
  e.name = std::string(line.substr(cols->date_end + 1));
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
