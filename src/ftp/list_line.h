// read_list_line: one line of a LIST reply read by the one reader its form calls for: the Unix
// long form ("drwxr-xr-x 2 u g 4096 Jan 5 2023 docs", with or without a group column, with an
// ACL or security mark after the permissions), the DOS form ("01-15-24  10:30AM  <DIR>  img",
// two- or four-digit years, 12- or 24-hour times) or the fact form ("type=file;size=12; a.txt").
// A line that begins like a Unix or DOS line and fails that form is unread, never read again as
// facts. Summaries ("total 12"), "." and "..", and special files (devices, pipes, sockets) are
// skipped; everything else that gives no entry, names holding "/" or NUL included, is unread.
// Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/file_entry.h"
#include "ftp/list_entry.h"

namespace sk {

enum class LineKind {
  Entry,    // `listed` holds the item
  Skipped,  // a line that names no item to keep ("total 12", ".", "..", a device)
  Unread,   // a line that names something this reader cannot read
};

struct ReadLine {
  LineKind kind = LineKind::Unread;
  ListedEntry listed;  // set for Entry
};

// `now` (seconds since 1970, UTC) decides the year of Unix lines that show a time instead of
// a year: the current UTC year, or the year before when that would lie more than 180 days
// after `now`. The entry carries the precision of the line's time (a day for a Unix line with a
// year, a minute for one with a clock time and for a DOS line, a second for a fact line) and a
// link's target.
ReadLine read_list_line(std::string_view line, int64_t now);

// The entry of a line that read_list_line reads as one ("." and ".." included), else none.
std::optional<ListedEntry> listed_entry_from_line(std::string_view line, int64_t now);
std::optional<FileEntry> entry_from_list_line(std::string_view line, int64_t now);
// The same with the current time.
std::optional<FileEntry> entry_from_list_line(std::string_view line);

// The forms, each on its own. A line "claims" a form by its start: a Unix mode field, or a DOS
// date; read_list_line gives such a line to that form's reader only.
bool starts_as_unix_line(std::string_view line);
bool starts_as_dos_line(std::string_view line);
// A Unix line of a device, pipe or socket (kinds c, b, p, s), which is no item to list.
bool is_unix_special_file(std::string_view line);
std::optional<ListedEntry> listed_unix_line(std::string_view line, int64_t now);
std::optional<FileEntry> entry_from_unix_line(std::string_view line, int64_t now);
std::optional<FileEntry> entry_from_dos_line(std::string_view line);
std::optional<FileEntry> entry_from_fact_line(std::string_view line);

}  // namespace sk
