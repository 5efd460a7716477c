// Fuzz target: the text of "sites.json"; what reads must write back and read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sites/site_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto sites = sk::parse_site_list(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!sites) return 0;
  const std::string text = sk::site_list_text(*sites);
  auto again = sk::parse_site_list(text);
  if (!again || sk::site_list_text(*again) != text) std::abort();
  return 0;
}
