/*
 * Decides for each path how its local file, its server file and its sync record relate, and writes
 * the resulting rows as JSON. compare_indexes walks the sorted union of both sides' paths, and
 * add_compare_row looks up the record and lets classify choose the status. The history is input
 * and output at once: a record without a server time may receive one on the way, so a caller that
 * wants to keep it must save the map afterwards.
 */
#include "jobs/compare_rows.h"

#include <algorithm>

#include "core/json_writer.h"

namespace sk {
namespace {

// A server that lists local time shifts every time by this much at a change of daylight
// saving time.
constexpr int64_t kDstShift = 3600;

std::string_view classify_both(const LocalFile& local, const ListedEntry& listed, Rec& rec) {
  const FileEntry& remote = listed.entry;
  // A record written after an upload has no server time: the first comparison that finds the
  // uploaded size takes the listing's time as the baseline.
  if (!rec.rm && remote.size == rec.rs) rec.rm = remote.mtime;
  // The local side is compared exactly, so an older time counts as a change just like a newer one.
  const bool local_changed = local.mtime != rec.lm || local.size != rec.ls;
  const bool remote_changed = !remote_unchanged(rec, listed);
  if (local_changed && remote_changed) return "conflict";
  if (local_changed) return "upload";
  if (remote_changed) return "download";
  return "same";
}

}  // namespace

// Without a recorded server time there is nothing to contradict the listing, so the size alone
// decides.
bool listed_time_unchanged(const std::optional<int64_t>& rm, const ListedEntry& listed) {
  return !rm || same_listed_time(*rm, listed.entry.mtime, listed.precision);
}

// The size must match before any time counts. With a recorded time of 10000 and equal sizes,
// listed times of 13600 and 6400 also pass as unchanged, each within the listing's precision.
bool remote_unchanged(const Rec& rec, const ListedEntry& listed) {
  if (listed.entry.size != rec.rs) return false;
  if (listed_time_unchanged(rec.rm, listed)) return true;
  const int64_t listed_time = listed.entry.mtime;
  // rec.rm holds a value here, because a missing one has already returned true above.
  return same_listed_time(*rec.rm + kDstShift, listed_time, listed.precision) ||
         same_listed_time(*rec.rm - kDstShift, listed_time, listed.precision);
}

// At least one side must be given: with both null the answer would still claim a server file or a
// local deletion. The record is changed only when both sides exist.
std::string_view classify(const LocalFile* local, const ListedEntry* remote, Rec* record) {
  if (local && !remote) return record ? "remoteDeleted" : "localOnly";
  if (!local) return record ? "localDeleted" : "remoteOnly";
  // With no record there is no baseline for the times, so equal sizes only make sameness probable.
  if (!record) return local->size == remote->entry.size ? "probablySame" : "different";
  return classify_both(*local, *remote, *record);
}

void add_compare_row(std::vector<CompareRow>& rows, const std::string& rel, const LocalFile* local,
                     const ListedEntry* remote, HistoryMap& history) {
  auto h = history.find(rel);
  CompareRow row;
  row.rel = rel;
  // Points at the map's own record, not a copy, so a server time filled in by classify_both stays
  // in history.
  row.status = classify(local, remote, h != history.end() ? &h->second : nullptr);
  if (local) row.local = *local;
  if (remote) row.remote = remote->entry;
  rows.push_back(std::move(row));
}

std::vector<std::string> merged_paths(const LocalScan& local, const RemoteIndex& remote) {
  std::vector<std::string> paths;
  paths.reserve(local.size() + remote.size());
  for (const auto& item : local) paths.push_back(item.first);
  // Paths found on both sides were added by the first loop; skipping them here gives each path one
  // row.
  for (const auto& item : remote) {
    if (!local.contains(item.first)) paths.push_back(item.first);
  }
  std::sort(paths.begin(), paths.end());  // std::string compares as unsigned bytes
  return paths;
}

std::vector<CompareRow> compare_indexes(const LocalScan& local, const RemoteIndex& remote,
                                        HistoryMap& history) {
  const std::vector<std::string> paths = merged_paths(local, remote);
  std::vector<CompareRow> rows;
  rows.reserve(paths.size());
  for (const std::string& rel : paths) {
    auto l = local.find(rel);
    auto r = remote.find(rel);
    add_compare_row(rows, rel, l != local.end() ? &l->second : nullptr,
                    r != remote.end() ? &r->second : nullptr, history);
  }
  return rows;
}

std::string compare_rows_json(const std::vector<CompareRow>& rows) {
  JsonWriter w;
  w.begin_array();
  for (const CompareRow& row : rows) {
    w.begin_object().member("rel", row.rel).member("status", row.status);
    if (row.local) {
      w.member("localSize", row.local->size).key("localMtime").number_signed(row.local->mtime);
    } else {
      w.key("localSize").null().key("localMtime").null();
    }
    if (row.remote) {
      w.member("remoteSize", row.remote->size).key("remoteMtime").number_signed(row.remote->mtime);
    } else {
      // An absent side is written as nulls, so every row carries the same keys.
      w.key("remoteSize").null().key("remoteMtime").null();
    }
    w.end_object();
  }
  w.end_array();
  return w.take();
}

}  // namespace sk
