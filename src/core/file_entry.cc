/*
 * Writes listing entries as JSON from one field table and puts listings in order. The single entry
 * and the array share that table, so their keys and key order cannot drift apart.
 */
#include "core/file_entry.h"

#include <algorithm>

#include "core/json_record.h"
#include "core/name_bytes.h"
#include "core/unicode.h"

namespace sk {

namespace {

const JsonRecord<FileEntry>& entry_record() {
  static const JsonRecord<FileEntry> table{JsonRecordRules::object("struct FileEntry"),
                                           {
                                               {"name", &FileEntry::name, kJsonName},
                                               {"isDir", &FileEntry::isDir},
                                               {"size", &FileEntry::size},
                                               {"mtime", &FileEntry::mtime},
                                               {"link", &FileEntry::link},
                                           }};
  return table;
}

}  // namespace

std::string file_entry_json(const FileEntry& entry) {
  return record_text(entry_record(), entry);
}

std::string file_entries_json(const std::vector<FileEntry>& entries) {
  JsonWriter w;
  write_records(w, entry_record(), entries);
  return w.take();
}

void sort_entries(std::vector<FileEntry>& entries) {
  // Holds the lower-cased name beside its entry, so it is worked out once for each entry and not
  // in every comparison.
  struct Keyed {
    std::string key;
    FileEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (FileEntry& e : entries) {
    // The key must be made before the next line moves the entry, and its name, away.
    std::string key = to_lower(e.name);
    keyed.push_back({std::move(key), std::move(e)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // A folder "z" comes before the files "A" and "b", which then compare as "a" and "b".
    if (a.entry.isDir != b.entry.isDir) return a.entry.isDir;
    return a.key < b.key;  // std::string compares its bytes as unsigned char
  });
  for (size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].entry);
}

}  // namespace sk
