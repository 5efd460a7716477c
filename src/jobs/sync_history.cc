/*
 * Turns a site's sync history into JSON text and back, and keeps it in one file per site. Loading
 * runs from the file's text through a UTF-8 check and a strict pull reader to a map from path to
 * record; if any step fails, the map stays empty. Saving sorts the records, writes them as objects
 * and replaces the file atomically. No lock is taken here, so a caller that loads, changes and
 * saves must hold its own across all three, as the update functions do.
 */
#include "jobs/sync_history.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <set>

#include "core/file_write.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/os_error.h"
#include "core/unicode.h"
#include "local/local_path.h"

namespace sk {
namespace {

using Kind = JsonSource::Kind;

Error unreadable() {
  return fail("unreadable sync history");
}

// Peeks before reading, so a value of the wrong kind is refused before it is consumed.
Result<JsonScalar> read_scalar_of(JsonSource& src, std::initializer_list<Kind> kinds) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (std::find(kinds.begin(), kinds.end(), *kind) == kinds.end()) return unreadable();
  return src.read_scalar();
}

Result<int64_t> read_i64(JsonSource& src) {
  auto s = read_scalar_of(src, {Kind::Unsigned, Kind::Negative});
  if (!s) return std::move(s).take_error();
  if (s->kind == JsonScalar::Kind::Negative) return s->negative_value;
  // The reader delivers non-negative numbers as unsigned. 9223372036854775807 still fits, while
  // one more would turn negative in the cast below and is refused.
  if (s->unsigned_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return unreadable();
  return static_cast<int64_t>(s->unsigned_value);
}

Result<uint64_t> read_u64(JsonSource& src) {
  auto s = read_scalar_of(src, {Kind::Unsigned});
  if (!s) return std::move(s).take_error();
  return s->unsigned_value;
}

Result<std::optional<int64_t>> read_optional_i64(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != Kind::Null) {
    auto n = read_i64(src);
    if (!n) return std::move(n).take_error();
    return std::optional<int64_t>(*n);
  }
  // The null has to be consumed too, or the reader would still stand on it when the next key is
  // asked for.
  if (auto s = src.read_scalar(); !s) return std::move(s).take_error();
  return std::optional<int64_t>();
}

// Reads one member of a record into `rec`; other names are skipped.
Status read_member(JsonSource& src, const std::string& key, Rec& rec) {
  if (key == "lm" || key == "rm") {
    if (key == "lm") {
      auto v = read_i64(src);
      if (!v) return std::move(v).take_error();
      rec.lm = *v;
    } else {
      auto v = read_optional_i64(src);
      if (!v) return std::move(v).take_error();
      rec.rm = *v;
    }
    return {};
  }
  if (key == "ls" || key == "rs") {
    auto v = read_u64(src);
    if (!v) return std::move(v).take_error();
    (key == "ls" ? rec.ls : rec.rs) = *v;
    return {};
  }
  // An unknown member's value is still read past, which keeps the reader in step with the keys.
  return src.skip_value();
}

// Members may come in any order, but a repeated name fails the record, even one that read_member
// skips.
Result<Rec> read_record_object(JsonSource& src) {
  if (auto st = src.begin_object(); !st) return std::move(st).take_error();
  Rec rec;
  std::set<std::string> seen;
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) break;
    if (!seen.insert(**key).second) return unreadable();
    if (auto st = read_member(src, **key, rec); !st) return std::move(st).take_error();
  }
  // Only "rm" may be left out; it then counts the same as null.
  if (!seen.count("lm") || !seen.count("ls") || !seen.count("rs")) return unreadable();
  return rec;
}

// The short form gives the values by position: [1700000000, 12, null, 12] sets lm to 1700000000,
// ls and rs to 12, and leaves rm empty. Fewer or more than four elements are refused.
Result<Rec> read_record_array(JsonSource& src) {
  if (auto st = src.begin_array(); !st) return std::move(st).take_error();
  Rec rec;
  static const char* const kOrder[] = {"lm", "ls", "rm", "rs"};
  for (const char* key : kOrder) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) return unreadable();
    if (auto st = read_member(src, key, rec); !st) return std::move(st).take_error();
  }
  auto more = src.next_element();
  if (!more || *more) return unreadable();
  return rec;
}

Result<Rec> read_record(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == Kind::Object) return read_record_object(src);
  if (*kind == Kind::Array) return read_record_array(src);
  return unreadable();
}

// All or nothing: one bad record discards the whole text, not just that entry.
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
    if (!*key) break;
    auto rec = read_record(src);
    if (!rec) return std::move(rec).take_error();
    records[**key] = *rec;  // a path given twice: the later record wins
  }
  if (auto st = src.finish(); !st) return std::move(st).take_error();
  return records;
}

}  // namespace

std::filesystem::path sync_history_path(const std::filesystem::path& data_dir,
                                        const std::string& site_id) {
  // The length 4 is given because the set ends in a NUL character, which a plain C string would
  // drop. An id such as "a/b" gets an empty path, so it cannot name a file outside the sync
  // folder.
  if (site_id.empty() || site_id.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
    return {};
  return data_dir / "sync" / (site_id + ".json");
}

// An empty map means a readable history without records, such as "{}"; nullopt means the text was
// refused.
std::optional<HistoryMap> parse_sync_history(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto records = read_history(text);
  if (!records) return std::nullopt;
  return std::move(*records);
}

// Sorting pointers avoids copying the records, and equal maps give identical text whatever order
// the map iterates in.
std::string sync_history_json(const HistoryMap& records) {
  std::vector<const HistoryMap::value_type*> sorted;
  sorted.reserve(records.size());
  for (const auto& item : records) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  JsonWriter w;
  w.begin_object();
  for (const auto* item : sorted) {
    const Rec& r = item->second;
    w.key(item->first).begin_object();
    w.key("lm").number_signed(r.lm);
    w.member("ls", r.ls);
    w.key("rm");
    if (r.rm)
      w.number_signed(*r.rm);
    else
      w.null();
    w.member("rs", r.rs);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

// A missing or refused file yields no error, only empty records with the path kept, so a later
// save writes a new history there.
SyncHistory load_sync_history(const std::filesystem::path& data_dir, const std::string& site_id) {
  SyncHistory history{sync_history_path(data_dir, site_id), {}};
  if (history.path.empty()) return history;
  auto text = read_file(history.path);
  if (!text) return history;
  if (auto records = parse_sync_history(*text)) history.records = std::move(*records);
  return history;
}

// An empty path, from an id that sync_history_path refused, counts as success with nothing
// written. The folder is made first because the first save may find none.
Status save_sync_history(const SyncHistory& history) {
  if (history.path.empty()) return {};
  if (auto st = create_private_dir(history.path.parent_path()); !st) return st;
  return write_file_atomic(history.path, sync_history_json(history.records));
}

}  // namespace sk
