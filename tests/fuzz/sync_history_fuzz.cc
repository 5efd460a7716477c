// Fuzz target: the text of a sync history file; what reads must write back and read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sync/sync_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto records =
      sk::parse_sync_history(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!records) return 0;
  auto again = sk::parse_sync_history(sk::sync_history_json(*records));
  if (!again || *again != *records) std::abort();
  return 0;
}
