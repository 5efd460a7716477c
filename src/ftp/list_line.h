// entry_from_list_line: one line of a LIST reply read as a FileEntry, in the first of three
// forms that accepts it: the Unix long form ("drwxr-xr-x 2 u g 4096 Jan 5 2023 docs"), the
// DOS form ("01-15-24  10:30AM  <DIR>  img") or the fact form ("type=file;size=12; a.txt").
// Lines that fit none (summaries such as "total 12", blank or garbled lines) give nothing, as
// do names holding "/" or NUL, which cannot name one item. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/file_entry.h"
#include "ftp/list_entry.h"

namespace sk {

// `now` (seconds since 1970, UTC) decides the year of Unix lines that show a time instead of
// a year: the current UTC year, or the year before when that would lie more than 180 days
// after `now`.
std::optional<FileEntry> entry_from_list_line(std::string_view line, int64_t now);

// The same with the precision of the line's time (a day for a Unix line with a year, a minute
// for one with a clock time and for a DOS line, a second for a fact line) and a link's target.
std::optional<ListedEntry> listed_entry_from_line(std::string_view line, int64_t now);

// The same with the current time.
std::optional<FileEntry> entry_from_list_line(std::string_view line);

// The three forms, each on its own (entry_from_list_line tries them in this order).
std::optional<FileEntry> entry_from_unix_line(std::string_view line, int64_t now);
std::optional<ListedEntry> listed_unix_line(std::string_view line, int64_t now);
std::optional<FileEntry> entry_from_dos_line(std::string_view line);
std::optional<FileEntry> entry_from_fact_line(std::string_view line);

}  // namespace sk
