// Fuzz target: the data of one LIST transfer, fed in chunks to a capped reader. The first two
// bytes choose the chunk size and the cap. Whatever arrives, the reader holds no more than the
// cap, refuses what would pass it, keeps only entries that name one item, and counts no more
// unread lines than lines minus entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ftp/list_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t chunk = size_t{data[0]} + 1;
  const size_t cap = size_t{data[1]} * 64;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  sk::ListingReader reader(1700000000, cap);
  size_t taken = 0;
  while (!rest.empty()) {
    const std::string_view piece = rest.substr(0, chunk);
    rest.remove_prefix(piece.size());
    if (!reader.feed(piece)) {
      if (taken + piece.size() <= cap) std::abort();  // refused below the cap
      break;
    }
    taken += piece.size();
    if (taken > cap) std::abort();
  }
  const auto entries = reader.finish();
  if (reader.unread_lines() + entries.size() > reader.lines()) std::abort();
  for (const sk::ListedEntry& e : entries) {
    const std::string& name = e.entry.name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
