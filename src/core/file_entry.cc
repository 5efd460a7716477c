#include "core/file_entry.h"

#include <algorithm>

#include "core/json_writer.h"
#include "core/name_bytes.h"
#include "core/unicode.h"

namespace sk {

namespace {

void write_entry(JsonWriter& w, const FileEntry& e) {
  w.begin_object();
  w.member("name", name_to_json(e.name));
  w.member("isDir", e.isDir);
  w.member("size", e.size);
  w.key("mtime").number_signed(e.mtime);
  w.member("link", e.link);
  w.end_object();
}

}  // namespace

std::string file_entry_json(const FileEntry& entry) {
  JsonWriter w;
  write_entry(w, entry);
  return w.take();
}

std::string file_entries_json(const std::vector<FileEntry>& entries) {
  JsonWriter w;
  w.begin_array();
  for (const FileEntry& e : entries) write_entry(w, e);
  w.end_array();
  return w.take();
}

void sort_entries(std::vector<FileEntry>& entries) {
  struct Keyed {
    std::string key;
    FileEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (FileEntry& e : entries) {
    std::string key = to_lower(e.name);
    keyed.push_back({std::move(key), std::move(e)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.entry.isDir != b.entry.isDir) return a.entry.isDir;
    return a.key < b.key;  // std::string compares its bytes as unsigned char
  });
  for (size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].entry);
}

}  // namespace sk
