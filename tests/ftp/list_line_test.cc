// The listing-line parser on real-world lines: each row says what the line is and why the
// entry comes out as it does.
#include "ftp/list_line.h"

#include <gtest/gtest.h>

#include "ftp/print_entry.h"
#include "ftp/utc_time.h"

namespace sk {
namespace {

// Feeds literal listing lines to the parser and compares the entry, or the kind of line, with what
// a table row expects; two last tests check the order of sorted entries. Expected times are built
// from calendar fields through utc_seconds, so a row shows a date instead of a count of seconds.
// Small builders make the expected entries, a table pairs them with lines, and Check runs the
// table against one fixed now. That now picks the year for Unix lines that carry a time in its
// place, so such rows hold only for the now they are checked with.
int64_t At(int64_t y, int mo, int d, int h = 0, int mi = 0) {
  return utc_seconds(UtcDateTime{y, mo, d, h, mi, 0});
}

// An entry of std::nullopt means that the parser must give nothing for the line. The reason is
// printed when the row fails, so it should name the rule at stake and not just describe the line.
struct Row {
  const char* line;
  std::optional<FileEntry> entry;
  const char* why;
};

// The two flags in the braces are positional: the first marks a folder, the last a link. A plain
// file has neither.
FileEntry File(const char* name, uint64_t size, int64_t mtime) {
  return FileEntry{name, false, size, mtime, false};
}
// The size is a parameter because Unix rows keep the number in the size column (4096 for docs),
// while DOS folders and facts without a size are expected with 0.
FileEntry Dir(const char* name, uint64_t size, int64_t mtime) {
  return FileEntry{name, true, size, mtime, false};
}
// A link is expected with the folder flag off, whatever its target may be, since the line does not
// tell what the target is.
FileEntry Link(const char* name, uint64_t size, int64_t mtime) {
  return FileEntry{name, false, size, mtime, true};
}

// The tables differ in length, so they come as a pointer and a count. EXPECT instead of ASSERT
// lets the remaining rows run after a mismatch.
void Check(const Row* rows, size_t n, int64_t now) {
  for (size_t i = 0; i < n; ++i) {
    const auto got = entry_from_list_line(rows[i].line, now);
    // The whole optional is compared: a missing entry, an entry where none is due and a single
    // wrong field all fail the row.
    EXPECT_EQ(got, rows[i].entry) << rows[i].why << "\n  line: " << rows[i].line;
  }
}

TEST(ListLine, UnixLines) {
  // Mid-June, so that a time without a year can fall on either side of now: 1 March is past, while
  // 2 September is 79 days ahead, and both stay in 2024.
  const int64_t now = At(2024, 6, 15, 12);
  // Accepted forms come first, then mostly refused ones. Several rows differ from a neighbour in
  // one detail, such as the arrow that cuts a link's name but stays in a file's name. The size
  // 99999999999999999999 is beyond the 64-bit maximum of 18446744073709551615, so that line must
  // give no entry instead of a wrapped number.
  const Row rows[] = {
      {"drwxr-xr-x 2 u g 4096 Jan 5 2023 docs", Dir("docs", 4096, At(2023, 1, 5)), "with year"},
      {"-rw-r--r-- 1 u g 12 Mar 1 10:15 a.txt", File("a.txt", 12, At(2024, 3, 1, 10, 15)),
       "time of the current year"},
      {"-rw-r--r--   1 owner    group        380 Sep 02  3:40 module.py",
       File("module.py", 380, At(2024, 9, 2, 3, 40)), "pyftpdlib style; less than 180 days ahead"},
      {"-rw-rw-r--   1 ftp      ftp       7045120 Sep 02  2019 music.mp3",
       File("music.mp3", 7045120, At(2019, 9, 2)), "two blanks before the year"},
      {"lrwxrwxrwx 1 u g 7 Jan 5 2023 web -> public", Link("web", 7, At(2023, 1, 5)),
       "link: the target is dropped"},
      {"lrwxrwxrwx 1 u g 7 Jan 5 2023 a -> b -> c", Link("a", 7, At(2023, 1, 5)),
       "link: cut at the first arrow"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 my  file name.txt",
       File("my  file name.txt", 5, At(2023, 1, 5)), "blanks inside the name are kept"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 not -> a link", File("not -> a link", 5, At(2023, 1, 5)),
       "an arrow in a file's name is part of it"},
      {"-rw-r--r--\t1\tu\tg\t5\tjan\t5\t2023\ttabbed", File("tabbed", 5, At(2023, 1, 5)),
       "tabs separate fields; month in any case"},
      {"drwxrwxrwt 9 root root 4096 Jan 05 2023 tmp", Dir("tmp", 4096, At(2023, 1, 5)),
       "sticky bit"},
      {"-rwsr-sr-T 1 1000 1000 5 Jan 5 2023 suid", File("suid", 5, At(2023, 1, 5)),
       "set-id letters, numeric owner"},
      {"-rw-r--r-- 1 u g 5 Dec 31 1969 old", File("old", 5, 0), "before 1970 gives 0"},
      {"-rw-r--r-- 1 u g 0 Jan 1 1970 epoch", File("epoch", 0, 0), "the epoch itself"},
      {"-rw-r--r--+ 1 u g 5 Jan 5 2023 acl.txt", File("acl.txt", 5, At(2023, 1, 5)),
       "ACL mark after the permissions (GNU ls)"},
      {"-rw-r--r--. 1 u g 5 Jan 5 2023 context.txt", File("context.txt", 5, At(2023, 1, 5)),
       "SELinux context mark"},
      {"drwxr-xr-x@ 3 user  staff  96 Jan  5  2023 mac", Dir("mac", 96, At(2023, 1, 5)),
       "extended attributes mark (BSD ls)"},
      {"-rw-r--r--x 1 u g 5 Jan 5 2023 x", std::nullopt, "no such mark"},
      {"-rw-r--r-- 1 owner 12 Mar 1 10:15 nogroup.txt",
       File("nogroup.txt", 12, At(2024, 3, 1, 10, 15)), "no group column (ls -G, -o)"},
      {"-rw-r--r--  1 1000       7 Jan 5 2023 numeric", File("numeric", 7, At(2023, 1, 5)),
       "no group column, numeric owner"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023  lead.txt", File(" lead.txt", 5, At(2023, 1, 5)),
       "the name begins after the one blank that ends the date: its own blanks stay"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023   ", File("  ", 5, At(2023, 1, 5)),
       "a name of blanks only is a name"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 trail ", File("trail ", 5, At(2023, 1, 5)),
       "trailing blanks belong to the name too"},
      {"lrwxrwxrwx 1 u g 7 Jan 5 2023  web -> public", Link(" web", 7, At(2023, 1, 5)),
       "a link's name with a leading blank"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 ", std::nullopt, "only the blank after the date"},
      {"crw-r--r-- 1 u g 5 Jan 5 2023 tty", std::nullopt, "devices are not listed"},
      {"-rw-r--r-- 1 u g 99999999999999999999 Jan 5 2023 big", std::nullopt, "size too large"},
      {"-rw-r--r-- 1 u g 5 Foo 5 2023 x", std::nullopt, "no month"},
      {"-rw-r--r-- 1 u g 5 Feb 30 2023 x", std::nullopt, "no such day"},
      {"-rw-r--r-- 1 u g 5 Jan 5 10:75 x", std::nullopt, "no such minute"},
      {"-rw-r--r-- 1 u g 5 Jan 5 20233 x", std::nullopt, "five-digit year"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023", std::nullopt, "no name"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 sub/file", std::nullopt, "a slash cannot be in a name"},
      {"total 12", std::nullopt, "summary line"},
      {"", std::nullopt, "empty line"},
  };
  Check(rows, std::size(rows), now);
}

// A Unix line with a time has no year, so the year comes from now: the current one, unless that
// puts the date more than 180 days ahead. The limit itself still counts as the current year.
TEST(ListLine, UnixTimesWithoutYearTakeTheYearThatIsNotFarAhead) {
  // 2024 is a leap year, so 29 June is its day 181 and 00:00 on it lies exactly 180 days after
  // this moment. One minute later is over the limit and goes back to 2023.
  const int64_t new_year = At(2024, 1, 1);
  const Row rows[] = {
      {"-rw-r--r-- 1 u g 1 Jun 29 00:00 edge", File("edge", 1, At(2024, 6, 29)),
       "exactly 180 days ahead stays in the current year"},
      {"-rw-r--r-- 1 u g 1 Jun 29 00:01 past", File("past", 1, At(2023, 6, 29, 0, 1)),
       "more than 180 days ahead is last year"},
      {"-rw-r--r-- 1 u g 1 Dec 20 08:00 dec", File("dec", 1, At(2023, 12, 20, 8)),
       "December seen on New Year's Day"},
  };
  Check(rows, std::size(rows), new_year);
  // 29 February listed in January of a year without it is last year's (a leap year).
  const Row leap[] = {{"-rw-r--r-- 1 u g 1 Feb 29 10:00 leap", File("leap", 1, At(2024, 2, 29, 10)),
                       "leap day of last year"}};
  // Here 29 February would be only some 50 days ahead, so the 180-day rule alone would keep 2025,
  // where the day does not exist. The year before has to be tried instead of refusing the line.
  Check(leap, 1, At(2025, 1, 10));
}

// The date is month-day-year, with a 12-hour or a 24-hour clock. The marker decides which hours
// are valid: 00:05 alone is fine, but 00:30AM and 13:15PM are refused.
TEST(ListLine, DosLines) {
  // The rows for 69 and 70 pin where two-digit years change century: 70 gives 1970 and 69 gives
  // 2069. A time such as 10:30 PM becomes 22:30, whereas 12:00AM becomes hour 0 and 12:30PM stays
  // at 12.
  const Row rows[] = {
      {"01-15-24  10:30AM  1,234 a.txt", File("a.txt", 1234, At(2024, 1, 15, 10, 30)),
       "size with a thousands separator"},
      {"01-15-24  10:30AM  <DIR>  img", Dir("img", 0, At(2024, 1, 15, 10, 30)), "folder"},
      {"01-15-24  10:30AM       <DIR>          Program Files",
       Dir("Program Files", 0, At(2024, 1, 15, 10, 30)), "folder name with a blank"},
      {"12-31-99  12:00AM  5 midnight.txt", File("midnight.txt", 5, At(1999, 12, 31)),
       "12 AM is midnight; 99 is 1999"},
      {"07-04-70  12:30PM  0 noon.txt", File("noon.txt", 0, At(1970, 7, 4, 12, 30)),
       "12 PM is noon; 70 is 1970"},
      {"03-09-69  01:05PM  7 late.txt", File("late.txt", 7, At(2069, 3, 9, 13, 5)), "69 is 2069"},
      {"01-15-24  10:30 PM  7 spaced.txt", File("spaced.txt", 7, At(2024, 1, 15, 22, 30)),
       "blank before PM"},
      {"01-15-24  00:30AM  7 zero.txt", std::nullopt, "hour 0 is not a 12-hour time"},
      {"13-15-24  10:30AM  7 x", std::nullopt, "no month 13"},
      {"02-30-24  10:30AM  7 x", std::nullopt, "no 30 February"},
      {"01-15-24  10:30AM  report.pdf", std::nullopt, "a file needs a size"},
      {"01-15-24  10:30am  7 x", std::nullopt, "AM/PM in capitals only"},
      {"01-04-2027  07:15PM  1,234 four.txt", File("four.txt", 1234, At(2027, 1, 4, 19, 15)),
       "four-digit year"},
      {"01-04-27  19:15  5 h24.txt", File("h24.txt", 5, At(2027, 1, 4, 19, 15)), "24-hour time"},
      {"01-04-2027  19:15       <DIR>          New Folder",
       Dir("New Folder", 0, At(2027, 1, 4, 19, 15)), "four-digit year, 24 hours, folder"},
      {"01-04-27  00:05  5 early.txt", File("early.txt", 5, At(2027, 1, 4, 0, 5)),
       "hour 0 on a 24-hour clock"},
      {"01-04-27  7:15PM  5 short.txt", File("short.txt", 5, At(2027, 1, 4, 19, 15)),
       "one-digit hour"},
      {"01-04-27  24:00  5 x", std::nullopt, "no hour 24"},
      {"01-04-27  13:15PM  5 x", std::nullopt, "13 is no 12-hour time"},
      {"01-04-207  19:15  5 x", std::nullopt, "three-digit year"},
  };
  // These lines name their own year, so now must not alter it: 4 January 2027 is far more than 180
  // days after this date and still stays in 2027.
  Check(rows, std::size(rows), At(2024, 6, 15));
}

// Facts are name=value pairs ended by semicolons, with the entry's name after them. A fact that is
// absent gets a default, but one that is present and unreadable spoils the line: no size gives 0,
// while size=abc gives no entry.
TEST(ListLine, FactLines) {
  // The same moment as modify=20240115103000, whose digits are year, month, day, hour, minute and
  // second.
  const int64_t t = At(2024, 1, 15, 10, 30);
  // An mtime of 0 has two sources here: no modify fact, or a time before 1970, such as the last
  // second of 1969. A line without a type fact counts as a file, but a type that is present and
  // unknown is refused.
  const Row rows[] = {
      {"type=file;size=12;modify=20240115103000; a.txt", File("a.txt", 12, t), "file"},
      {"type=dir;modify=20240115103000; img", Dir("img", 0, t), "folder"},
      {"Type=DIR;Size=0;UNIX.mode=0755; Upper", Dir("Upper", 0, 0), "names and type in any case"},
      {"type=cdir;modify=20240115103000; .", Dir(".", 0, t), "the folder itself (left out later)"},
      {"type=link;size=7; web", Link("web", 7, 0), "link"},
      {"unix.mode=0644;type=file; with;semicolons.txt", File("with;semicolons.txt", 0, 0),
       "the name runs from the first \"; \" to the end"},
      {"type=file;size=3;tight", File("tight", 3, 0), "without \"; \" the name follows the last ;"},
      {" only-name.txt", File("only-name.txt", 0, 0), "empty fact list"},
      {"type=file;modify=19691231235959; old", File("old", 0, 0), "before 1970 gives 0"},
      {"perm=r;x=1; other-facts", File("other-facts", 0, 0), "unknown facts, no type"},
      {"type=OS.unix=slink:/x; weird", std::nullopt, "unknown type"},
      {"type=file;size=abc; x", std::nullopt, "unreadable size"},
      {"type=file;modify=2024011510; x", std::nullopt, "short time"},
      {"type=file;size=1; sub/dir", std::nullopt, "a slash cannot be in a name"},
      {"noequals;x", std::nullopt, "no fact before the name"},
      {"type=file; ", std::nullopt, "empty name"},
      {"just some text", std::nullopt, "no form at all"},
  };
  Check(rows, std::size(rows), At(2024, 6, 15));
}

// What becomes of each line that gives no entry: skipped (it names nothing to keep) or counted
// unread (it names something that cannot be read, so the folder is not known whole).
TEST(ListLine, LinesWithoutAnEntryAreSkippedOrUnread) {
  // Only the kind is compared here, so the rows carry no expected entry. The device row has "5, 1"
  // where a size would stand and must still be Skipped, not Unread: what the line names matters
  // before whether its numbers can be read.
  const struct {
    const char* line;
    LineKind kind;
    const char* why;
  } rows[] = {
      {"total 12", LineKind::Skipped, "ls's summary"},
      {"total 1.5K", LineKind::Skipped, "summary with a unit"},
      {"drwxr-xr-x 2 u g 0 Jan 5 2023 .", LineKind::Skipped, "the folder itself"},
      {"drwxr-xr-x 2 u g 0 Jan 5 2023 ..", LineKind::Skipped, "its parent"},
      {"type=pdir;modify=20240115103000; ..", LineKind::Skipped, "the parent as facts"},
      {"crw-r--r-- 1 u g 5, 1 Jan 5 2023 tty", LineKind::Skipped, "a device is no file"},
      {"prw-r--r-- 1 u g 0 Jan 5 2023 fifo", LineKind::Skipped, "a pipe is no file"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 ok", LineKind::Entry, "a file"},
      {"-rw-r--r-- 1 u g 5 Foo 5 2023 v;rev=2;notes.txt", LineKind::Unread,
       "a failed Unix line is not read again as facts"},
      {"-rw-r--r--+ 1 u g 5 Foo 5 2023 type=file;size=1; x", LineKind::Unread,
       "not even when its tail looks like facts"},
      {"01-15-24  10:30XM  5 v;rev=2;notes.txt", LineKind::Unread,
       "a failed DOS line is not read again as facts"},
      {"-rw-r--r-- 1 u g 5 Jan 5 2023 sub/file", LineKind::Unread, "a name holding a slash"},
      {"this line means nothing", LineKind::Unread, "no form at all"},
      {"type=OS.unix=slink:/x; weird", LineKind::Unread, "facts of an unknown type"},
  };
  // The row with the good file is the counterpart: it shows that the date in the failing Unix
  // rows, not their general form, is what makes them Unread.
  for (const auto& row : rows) {
    EXPECT_EQ(read_list_line(row.line, At(2024, 6, 15)).kind, row.kind)
        << row.why << "\n  line: " << row.line;
  }
}

// "A" and "a" are equal once lower-cased, so their order rests on the sort being stable. An
// unstable sort could swap them.
TEST(SortEntries, FoldersFirstThenByLowerCasedNameKeepingListingOrder) {
  // "Z" would be last by name and stands last in the input, so it can reach the front only by
  // being a folder.
  std::vector<FileEntry> e = {File("b", 0, 0), File("A", 0, 0), File("a", 0, 0), Dir("Z", 0, 0)};
  sort_entries(e);
  std::vector<std::string> names;
  for (const auto& x : e) names.push_back(x.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Z", "A", "a", "b"}));
}

TEST(SortEntries, PrefixFirstAndNonAsciiByItsBytes) {
  // "AB" becomes "ab", a prefix of "abc", and goes first. Lower-casing must reach beyond ASCII:
  // "Ärger" compares as "ärger", whose r follows the p of "äpfel". By unchanged bytes, Ä (C3 84)
  // would come before ä (C3 A4).
  std::vector<FileEntry> e = {File("äpfel", 0, 0), File("abc", 0, 0), File("AB", 0, 0),
                              File("zebra", 0, 0), File("Ärger", 0, 0)};
  sort_entries(e);
  std::vector<std::string> names;
  for (const auto& x : e) names.push_back(x.name);
  // "zebra" precedes both umlaut names because z is 7A and their first byte is C3. This is byte
  // order, not the order of a German dictionary.
  EXPECT_EQ(names, (std::vector<std::string>{"AB", "abc", "zebra", "äpfel", "Ärger"}));
}

}  // namespace
}  // namespace sk
