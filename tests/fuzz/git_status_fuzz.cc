// Fuzz target: the output of "git status --porcelain=v2 --branch", which the caller hands
// over only as valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/unicode.h"
#include "git/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!sk::is_valid_utf8(text)) return 0;
  (void)sk::parse_git_status(text);
  (void)sk::parse_git_count(text);
  return 0;
}
