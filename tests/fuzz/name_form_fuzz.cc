// Fuzz target: the interface form of names. Any bytes travel as valid UTF-8 and come back
// exactly; any text a page may send is either refused or the one form of the bytes it names,
// and no escape adds or removes a "/" or NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/name_bytes.h"
#include "core/unicode.h"

namespace {

size_t count_of(std::string_view s, char c) {
  size_t n = 0;
  for (char x : s) n += x == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string form = sk::name_to_json(input);
  if (!sk::is_valid_utf8(form) || sk::name_from_json(form) != std::string(input)) std::abort();
  if (auto bytes = sk::name_from_json(input)) {
    if (sk::name_to_json(*bytes) != input) std::abort();
    if (count_of(*bytes, '/') != count_of(input, '/') ||
        count_of(*bytes, '\0') != count_of(input, '\0'))
      std::abort();
  }
  return 0;
}
