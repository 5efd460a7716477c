// Fuzz target: an export file's envelope and, as if it had been decrypted, its payload.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/export_envelope.h"
#include "exchange/export_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)sk::parse_export_envelope(text);
  (void)sk::parse_export_payload(text);
  return 0;
}
