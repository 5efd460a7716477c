#include "ftp/list_entry.h"

namespace sk {
namespace {

// `t` rounded down to a multiple of `unit` (also for times before 1970).
int64_t floor_to(int64_t t, int64_t unit) {
  const int64_t q = t / unit;
  return (t % unit < 0 ? q - 1 : q) * unit;
}

}  // namespace

bool same_listed_time(int64_t recorded, int64_t listed, TimePrecision precision) {
  switch (precision) {
    case TimePrecision::Day:
      return floor_to(recorded, 86400) == floor_to(listed, 86400);
    case TimePrecision::Minute:
      return floor_to(recorded, 60) == floor_to(listed, 60);
    case TimePrecision::Second:
      break;
  }
  return recorded == listed;
}

}  // namespace sk
