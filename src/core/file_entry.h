// FileEntry: one listed item on either side of a site, its compact JSON form and the one order
// of every listing (folders first, then by lower-cased name). The local and the remote
// listings both produce it. Plain values, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sk {

struct FileEntry {
  std::string name;    // the item's own name, no path
  bool isDir = false;  // a folder; for a link: the server let us change into it
  uint64_t size = 0;   // bytes as listed
  int64_t mtime = 0;   // whole seconds since 1970-01-01 UTC; 0 when unknown or before 1970
  bool link = false;   // the listing marked it as a symbolic link

  bool operator==(const FileEntry&) const = default;
};

// {"name":…,"isDir":…,"size":…,"mtime":…,"link":…}, compact, keys in this order.
std::string file_entry_json(const FileEntry& entry);
// A JSON array of file_entry_json, in the order given.
std::string file_entries_json(const std::vector<FileEntry>& entries);

// Stable sort: folders before files, each group by the Unicode lower-case form of the name
// compared as UTF-8 bytes (a prefix first); equal keys keep their order.
void sort_entries(std::vector<FileEntry>& entries);

}  // namespace sk
