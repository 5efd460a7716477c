// The classification of a comparison: one of ten status words per file, from the file's local
// stamp, its remote listing entry and its sync-history record, and the rows the page gets.
// Pure functions over values the caller owns; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/file_entry.h"
#include "ftp/list_entry.h"
#include "ftp/remote_walk.h"
#include "sync/local_scan.h"
#include "sync/sync_history.h"

namespace sk {

// The remote side of a comparison: each file the walk delivered, by relative path, with the
// precision of its listed time.
using RemoteIndex = std::unordered_map<std::string, ListedEntry>;

// One row of a comparison's answer. The sides that are absent are none. Besides the rows of
// files, a folder that a side could not read whole has a row of its own, with the status
// "unreadable" and the error line that names it; a file whose absence on a side lies below
// such a folder there is "incomplete": neither is anything to act on.
struct CompareRow {
  std::string rel;
  std::string_view status;  // one of the ten words, "incomplete" or "unreadable"; static text
  std::optional<LocalFile> local;
  std::optional<FileEntry> remote;
  std::string error;  // "unreadable" rows: why
};

inline constexpr std::string_view kIncompleteStatus = "incomplete";
inline constexpr std::string_view kUnreadableStatus = "unreadable";

// The status of one file; at least one side is present. Without a record: "localOnly",
// "remoteOnly", "probablySame" (equal sizes) or "different". With one: "remoteDeleted",
// "localDeleted", or for both sides "same", "upload", "download" or "conflict", each side
// judged only against its own baseline: sizes and local times exactly, the server side with
// remote_unchanged. When both sides exist and the record has no remote time
// but the remote size matches it, the record takes the listing's time first.
std::string_view classify(const LocalFile* local, const ListedEntry* remote, Rec* record);

// Whether the record's server time `rm` still stands for the listed time: none recorded, or
// the same at the listing's precision (same UTC day, same minute, or exact). A record that
// agrees keeps its own, perhaps finer, time.
bool listed_time_unchanged(const std::optional<int64_t>& rm, const ListedEntry& listed);

// Whether the listed file is still the one `rec` recorded on the server: the recorded size,
// and a listed time that listed_time_unchanged accepts or that lies exactly one hour from the
// recorded one, either way, at the listing's precision (a server that lists local time,
// across a change of daylight saving time). The record keeps its own time.
bool remote_unchanged(const Rec& rec, const ListedEntry& listed);

// Appends the row of `rel` to `rows`, classified against `history` (which the fill step of
// `classify` may change).
void add_compare_row(std::vector<CompareRow>& rows, const std::string& rel, const LocalFile* local,
                     const ListedEntry* remote, HistoryMap& history);

// The paths of both sides once each, in ascending byte order.
std::vector<std::string> merged_paths(const LocalScan& local, const RemoteIndex& remote);

// Every path of either side classified, in ascending byte order of `rel`, with the rows of
// the folders each side could not read (`local_gaps`, `remote_gaps`) among them, one per
// path (a file row wins); a path absent on a side below one of its gaps is "incomplete",
// and its record is left as it is.
std::vector<CompareRow> compare_indexes(const LocalScan& local, const RemoteIndex& remote,
                                        HistoryMap& history,
                                        const std::vector<WalkGap>& local_gaps = {},
                                        const std::vector<WalkGap>& remote_gaps = {});

// The answer: a JSON array of {"rel","status","localSize","localMtime","remoteSize",
// "remoteMtime"}, compact, absent sides as null; "unreadable" rows add "error".
std::string compare_rows_json(const std::vector<CompareRow>& rows);

}  // namespace sk
