/*
 * Turns a site's sync history into JSON text and back, and loads and saves it as one file. Loading
 * reads the file, parses its text and falls back to no records; saving writes all records in
 * sorted order. One record table serves both directions, so the two formats stay in step. Nothing
 * here takes the history lock, so a caller that changes records must hold it across load and save.
 */
#include "sync/sync_history.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/file_write.h"
#include "core/json_record.h"
#include "core/json_writer.h"
#include "core/name_bytes.h"
#include "core/os_error.h"
#include "core/unicode.h"
#include "local/local_path.h"

namespace sk {
namespace {

using Kind = JsonSource::Kind;

Error unreadable() {
  return fail("unreadable sync history");
}

// Any failure makes the whole text unreadable, so the texts of this record reach nobody.
const JsonRecord<Rec>& history_record() {
  // "rm" is the one key not marked Required: {"lm":5,"ls":9,"rs":9} reads as a record without a
  // server time.
  static const JsonRecord<Rec> table{
      JsonRecordRules::object_or_array("a history record").refusing_repeated_unknown_keys(),
      {
          {"lm", &Rec::lm, JsonNeed::Required},
          {"ls", &Rec::ls, JsonNeed::Required},
          {"rm", &Rec::rm},
          {"rs", &Rec::rs, JsonNeed::Required},
      }};
  return table;
}

Result<HistoryMap> read_history(std::string_view text) {
  JsonTextSource src(text);
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != Kind::Object) return unreadable();
  if (auto st = src.begin_object(); !st) return std::move(st).take_error();
  HistoryMap records;
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    // An empty optional marks the end of the object, not an error.
    if (!*key) break;
    auto rel = name_from_json(**key);
    if (!rel) return unreadable();
    auto rec = read_record(src, history_record());
    if (!rec) return std::move(rec).take_error();
    records[*rel] = *rec;  // a path given twice: the later record wins
  }
  // Refuses anything after the closing brace; without this, "{} x" would read as an empty history.
  if (auto st = src.finish(); !st) return std::move(st).take_error();
  return records;
}

}  // namespace

std::filesystem::path sync_history_path(const std::filesystem::path& data_dir,
                                        const std::string& site_id) {
  // The explicit length 4 keeps the NUL in the set; a view made from the bare literal would end
  // before it.
  if (site_id.empty() || site_id.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
    return {};
  return data_dir / "sync" / (site_id + ".json");
}

std::optional<HistoryMap> parse_sync_history(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto records = read_history(text);
  if (!records) return std::nullopt;
  return std::move(*records);
}

std::string sync_history_json(const HistoryMap& records) {
  // Sorts pointers, so no record is copied. The map's own order is unspecified; sorting gives
  // equal histories the same text.
  std::vector<const HistoryMap::value_type*> sorted;
  sorted.reserve(records.size());
  for (const auto& item : records) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  JsonWriter w;
  w.begin_object();
  for (const auto* item : sorted) {
    w.key(name_to_json(item->first));
    write_record(w, history_record(), item->second);
  }
  w.end_object();
  return w.take();
}

SyncHistory load_sync_history(const std::filesystem::path& data_dir, const std::string& site_id) {
  SyncHistory history{sync_history_path(data_dir, site_id), {}};
  if (history.path.empty()) return history;
  auto text = read_file(history.path);
  if (!text) return history;
  if (auto records = parse_sync_history(*text)) history.records = std::move(*records);
  return history;
}

Status save_sync_history(const SyncHistory& history) {
  if (history.path.empty()) return {};
  // On a site's first save the "sync" folder may not exist yet, and the write needs it.
  if (auto st = create_private_dir(history.path.parent_path()); !st) return st;
  return write_file_atomic(history.path, sync_history_json(history.records));
}

std::string sync_history_error(const std::string& text) {
  return "Sync-Historie: " + text;
}

}  // namespace sk
