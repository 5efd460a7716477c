// Fuzz target: one line of a server's folder listing, in every format the parser knows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ftp/list_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const sk::ReadLine read = sk::read_list_line(line, 1700000000);
  // An entry always names one item; any other line is skipped or unread, never both.
  if (read.kind == sk::LineKind::Entry && !sk::entry_from_list_line(line, 1700000000)) {
    std::abort();
  }
  (void)sk::entry_from_unix_line(line, 1700000000);
  (void)sk::entry_from_dos_line(line);
  (void)sk::entry_from_fact_line(line);
  return 0;
}
