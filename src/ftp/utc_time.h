// Calendar arithmetic in UTC for the listing parser: dates to seconds since 1970 and back to a
// year, without the C library's time zone. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sk {

struct UtcDateTime {
  int64_t year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// True when the day exists in that month and year and the time is a valid time of day.
bool is_valid_utc(const UtcDateTime& t);
// Seconds since 1970-01-01 00:00:00 UTC (negative before it). `t` must be valid.
int64_t utc_seconds(const UtcDateTime& t);
// The UTC calendar year of a count of seconds since 1970.
int64_t utc_year(int64_t seconds);

// The month of an English month name, abbreviated ("Jan") or full ("January"), in any case.
std::optional<int> english_month(std::string_view name);

}  // namespace sk
