#include "sync/compare_rows.h"

#include <algorithm>

#include "core/json_writer.h"
#include "core/name_bytes.h"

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
  const bool local_changed = local.mtime != rec.lm || local.size != rec.ls;
  const bool remote_changed = !remote_unchanged(rec, listed);
  if (local_changed && remote_changed) return "conflict";
  if (local_changed) return "upload";
  if (remote_changed) return "download";
  return "same";
}

// A file whose absence on one side is not known.
void add_incomplete_row(std::vector<CompareRow>& rows, const std::string& rel,
                        const LocalFile* local, const ListedEntry* remote) {
  CompareRow row;
  row.rel = rel;
  row.status = kIncompleteStatus;
  if (local) row.local = *local;
  if (remote) row.remote = remote->entry;
  rows.push_back(std::move(row));
}

// The rows of the folders not read whole, merged into the file rows by `rel`: one per
// folder (the local side's text first), none where a file has the same path, so every row
// keeps a path of its own.
void add_gap_rows(std::vector<CompareRow>& rows, const std::vector<WalkGap>& local_gaps,
                  const std::vector<WalkGap>& remote_gaps) {
  if (local_gaps.empty() && remote_gaps.empty()) return;
  auto by_rel = [](const CompareRow& a, const CompareRow& b) { return a.rel < b.rel; };
  std::vector<CompareRow> folders;
  for (const auto* gaps : {&local_gaps, &remote_gaps}) {
    for (const WalkGap& gap : *gaps) {
      if (std::binary_search(rows.begin(), rows.end(), CompareRow{gap.rel, {}, {}, {}, {}}, by_rel))
        continue;
      CompareRow row;
      row.rel = gap.rel;
      row.status = kUnreadableStatus;
      row.error = gap.text;
      folders.push_back(std::move(row));
    }
  }
  std::stable_sort(folders.begin(), folders.end(), by_rel);
  folders.erase(
      std::unique(folders.begin(), folders.end(),
                  [](const CompareRow& a, const CompareRow& b) { return a.rel == b.rel; }),
      folders.end());
  const size_t files = rows.size();
  for (CompareRow& row : folders) rows.push_back(std::move(row));
  std::inplace_merge(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(files), rows.end(),
                     by_rel);
}

}  // namespace

bool listed_time_unchanged(const std::optional<int64_t>& rm, const ListedEntry& listed) {
  return !rm || same_listed_time(*rm, listed.entry.mtime, listed.precision);
}

bool remote_unchanged(const Rec& rec, const ListedEntry& listed) {
  if (listed.entry.size != rec.rs) return false;
  if (listed_time_unchanged(rec.rm, listed)) return true;
  const int64_t listed_time = listed.entry.mtime;
  return same_listed_time(*rec.rm + kDstShift, listed_time, listed.precision) ||
         same_listed_time(*rec.rm - kDstShift, listed_time, listed.precision);
}

std::string_view classify(const LocalFile* local, const ListedEntry* remote, Rec* record) {
  if (local && !remote) return record ? "remoteDeleted" : "localOnly";
  if (!local) return record ? "localDeleted" : "remoteOnly";
  if (!record) return local->size == remote->entry.size ? "probablySame" : "different";
  return classify_both(*local, *remote, *record);
}

void add_compare_row(std::vector<CompareRow>& rows, const std::string& rel, const LocalFile* local,
                     const ListedEntry* remote, HistoryMap& history) {
  auto h = history.find(rel);
  CompareRow row;
  row.rel = rel;
  row.status = classify(local, remote, h != history.end() ? &h->second : nullptr);
  if (local) row.local = *local;
  if (remote) row.remote = remote->entry;
  rows.push_back(std::move(row));
}

std::vector<std::string> merged_paths(const LocalScan& local, const RemoteIndex& remote) {
  std::vector<std::string> paths;
  paths.reserve(local.size() + remote.size());
  for (const auto& item : local) paths.push_back(item.first);
  for (const auto& item : remote) {
    if (!local.contains(item.first)) paths.push_back(item.first);
  }
  std::sort(paths.begin(), paths.end());  // std::string compares as unsigned bytes
  return paths;
}

std::vector<CompareRow> compare_indexes(const LocalScan& local, const RemoteIndex& remote,
                                        HistoryMap& history, const std::vector<WalkGap>& local_gaps,
                                        const std::vector<WalkGap>& remote_gaps) {
  const std::vector<std::string> paths = merged_paths(local, remote);
  const GapSet local_blind(local_gaps);
  const GapSet remote_blind(remote_gaps);
  std::vector<CompareRow> rows;
  rows.reserve(paths.size() + local_gaps.size() + remote_gaps.size());
  for (const std::string& rel : paths) {
    auto l = local.find(rel);
    auto r = remote.find(rel);
    const LocalFile* lf = l != local.end() ? &l->second : nullptr;
    const ListedEntry* rf = r != remote.end() ? &r->second : nullptr;
    if ((!lf && local_blind.holds(rel)) || (!rf && remote_blind.holds(rel))) {
      add_incomplete_row(rows, rel, lf, rf);
    } else {
      add_compare_row(rows, rel, lf, rf, history);
    }
  }
  add_gap_rows(rows, local_gaps, remote_gaps);
  return rows;
}

std::string compare_rows_json(const std::vector<CompareRow>& rows) {
  JsonWriter w;
  w.begin_array();
  for (const CompareRow& row : rows) {
    w.begin_object().member("rel", name_to_json(row.rel)).member("status", row.status);
    if (row.local) {
      w.member("localSize", row.local->size).key("localMtime").number_signed(row.local->mtime);
    } else {
      w.key("localSize").null().key("localMtime").null();
    }
    if (row.remote) {
      w.member("remoteSize", row.remote->size).key("remoteMtime").number_signed(row.remote->mtime);
    } else {
      w.key("remoteSize").null().key("remoteMtime").null();
    }
    if (row.status == kUnreadableStatus) w.member("error", row.error);
    w.end_object();
  }
  w.end_array();
  return w.take();
}

}  // namespace sk
