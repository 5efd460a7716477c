// ListedEntry: one item as a folder listing gave it: the FileEntry the rest of the program
// sees, and what the back end keeps beside it: how precise the listed time is and, for a
// link, the target the line named. same_listed_time compares a recorded time with a listed
// one at the listing's precision. Plain values and pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_entry.h"

namespace sk {

// How much of a time a listing line shows: a Unix line in its year form only the day, a Unix
// line with a clock time and a DOS line the minute, a fact line the second.
enum class TimePrecision { Day, Minute, Second };

struct ListedEntry {
  FileEntry entry;
  TimePrecision precision = TimePrecision::Second;
  std::string link_target;  // a link's target as listed ("web -> public"); empty when unknown

  bool operator==(const ListedEntry&) const = default;
};

// True when `recorded` and `listed` (seconds since 1970, UTC) agree at `precision`: the same
// UTC day, the same minute, or the same second.
bool same_listed_time(int64_t recorded, int64_t listed, TimePrecision precision);

}  // namespace sk
