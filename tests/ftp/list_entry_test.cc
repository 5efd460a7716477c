// Listed times and their precision: what each line form tells, and the equality a comparison
// uses between a recorded server time and a listed one, around a UTC midnight.
#include "ftp/list_entry.h"

#include <gtest/gtest.h>

#include "ftp/list_line.h"
#include "ftp/utc_time.h"

namespace sk {
namespace {

// Checks both halves of handling listed times: listed_entry_from_line derives a time and its
// precision from a line, and same_listed_time uses that precision to decide whether a recorded
// time still matches. Both tests are tables of UTC seconds built with At, which defaults to
// midnight just as a line that gives only a day does. Name serves the failure messages, where each
// row also prints its reason.
int64_t At(int64_t y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return utc_seconds(UtcDateTime{y, mo, d, h, mi, s});
}

const char* Name(TimePrecision p) {
  switch (p) {
    case TimePrecision::Day:
      return "day";
    case TimePrecision::Minute:
      return "minute";
    case TimePrecision::Second:
      return "second";
  }
  // Reached only by a value outside the enumerators; leaving out a default case lets a compiler
  // warn when a new one is added.
  return "?";
}

TEST(ListedEntry, EachLineFormTellsHowPreciseItsTimeIs) {
  // Fixed so that results do not depend on the day the test runs. The line "Dec 25 10:15" carries
  // no year, and its 2026 comes from this moment one day later.
  const int64_t now = At(2026, 12, 26, 18);
  struct Row {
    const char* line;
    int64_t mtime;
    TimePrecision precision;
    const char* target;
    const char* why;
  } rows[] = {
      {"-rw-r--r-- 1 u g 5 Jun 29  2026 a.txt", At(2026, 6, 29), TimePrecision::Day, "",
       "Unix year form: the day only"},
      {"-rw-r--r-- 1 u g 5 Dec 25 10:15 a.txt", At(2026, 12, 25, 10, 15), TimePrecision::Minute, "",
       "Unix time form: the minute"},
      {"12-25-26  10:15AM  5 a.txt", At(2026, 12, 25, 10, 15), TimePrecision::Minute, "",
       "DOS form: the minute"},
      {"type=file;size=5;modify=20261225101542; a.txt", At(2026, 12, 25, 10, 15, 42),
       TimePrecision::Second, "", "fact form: the second"},
      {"lrwxrwxrwx 1 u g 7 Jun 29  2026 web -> ../public", At(2026, 6, 29), TimePrecision::Day,
       "../public", "a link keeps its target beside the entry"},
      {"lrwxrwxrwx 1 u g 7 Jun 29  2026 a -> b -> c", At(2026, 6, 29), TimePrecision::Day, "b -> c",
       "the target is all after the first arrow"},
  };
  for (const Row& r : rows) {
    const auto listed = listed_entry_from_line(r.line, now);
    // Ends the whole test at the first unreadable line, because the checks below dereference the
    // result.
    ASSERT_TRUE(listed) << r.why;
    EXPECT_EQ(listed->entry.mtime, r.mtime) << r.why;
    EXPECT_EQ(listed->precision, r.precision) << r.why << ": " << Name(listed->precision);
    EXPECT_EQ(listed->link_target, r.target) << r.why;
    // The plain entry function must agree with the detailed one, which merely adds the precision
    // and the link target.
    EXPECT_EQ(entry_from_list_line(r.line, now), listed->entry) << r.why;
  }
}

// The listing's precision decides, never the record's: a record of 00:00 does not match a listed
// 10:15 on the same day, although it may stem from a listing that showed just the day.
TEST(ListedEntry, RecordedAndListedTimesAgreeAtTheListingsPrecision) {
  const int64_t midnight = At(2026, 6, 29);  // 2026-06-29 00:00:00 UTC
  const int64_t morning = At(2026, 6, 29, 10, 15);
  struct Row {
    int64_t recorded;
    int64_t listed;
    TimePrecision precision;
    bool same;
    const char* why;
  } rows[] = {
      // A day listing (midnight of the listed day) against records of every precision.
      {At(2026, 6, 29, 10, 15, 42), midnight, TimePrecision::Day, true, "second record, same day"},
      {morning, midnight, TimePrecision::Day, true, "minute record, same day"},
      {midnight, midnight, TimePrecision::Day, true, "day record, same day"},
      {At(2026, 6, 29, 23, 59, 59), midnight, TimePrecision::Day, true, "last second of the day"},
      {midnight - 1, midnight, TimePrecision::Day, false, "last second of the day before"},
      {midnight + 86400, midnight, TimePrecision::Day, false, "the next day"},
      {-1, 0, TimePrecision::Day, false, "before 1970 is the day before"},
      // A minute listing.
      {morning + 42, morning, TimePrecision::Minute, true, "second record, same minute"},
      {morning, morning, TimePrecision::Minute, true, "minute record, same minute"},
      {morning + 60, morning, TimePrecision::Minute, false, "the next minute"},
      {midnight + 59, midnight, TimePrecision::Minute, true, "first minute of the day"},
      {midnight - 1, midnight, TimePrecision::Minute, false, "across midnight"},
      {midnight, morning, TimePrecision::Minute, false, "a day record cannot vouch for 10:15"},
      {midnight, midnight, TimePrecision::Minute, true, "a day record that is the listed minute"},
      // A second listing.
      {morning + 42, morning + 42, TimePrecision::Second, true, "exact"},
      {morning + 42, morning + 43, TimePrecision::Second, false, "one second apart"},
      {midnight, midnight - 1, TimePrecision::Second, false, "one second across midnight"},
      {morning, morning + 42, TimePrecision::Second, false, "a minute record is not the second"},
  };
  // In the day rows a record matches from midnight up to midnight + 86399. The row with -1 needs
  // rounding down: plain integer division gives -1 / 86400 = 0 and would put the last second of
  // 1969 on the first day of 1970. In the minute rows morning + 42 falls back to morning and
  // matches, while morning + 60 is already the next minute. In the second rows nothing is rounded,
  // so a difference of one second is enough to fail.
  for (const Row& r : rows) {
    EXPECT_EQ(same_listed_time(r.recorded, r.listed, r.precision), r.same)
        << r.why << " (" << Name(r.precision) << ": recorded " << r.recorded << ", listed "
        << r.listed << ")";
  }
}

}  // namespace
}  // namespace sk
