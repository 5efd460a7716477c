// A listing's entries as the page receives them.
#include "core/file_entry.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(FileEntriesJson, NamesTravelInTheirInterfaceFormWithEveryKeyInOrder) {
  // The first entry holds the awkward values. Byte E9 is not UTF-8 here and travels as U+EFE9
  // (0xEF00 + 0xE9), the size is the largest u64, which a signed or floating type would alter, and
  // the time is negative.
  const std::vector<FileEntry> entries{
      FileEntry{"caf\xe9 \"x\"\\", false, 18446744073709551615u, -1, true},
      FileEntry{"\xc3\xa4\t", true, 0, 1700000000, false},
  };
  EXPECT_EQ(
      file_entries_json(entries),
      "[{\"name\":\"caf\uEFE9 \\\"x\\\"\\\\\",\"isDir\":false,\"size\":18446744073709551615,"
      "\"mtime\":-1,\"link\":true},"
      "{\"name\":\"\xc3\xa4\\t\",\"isDir\":true,\"size\":0,\"mtime\":1700000000,\"link\":false}]");
  EXPECT_EQ(
      file_entry_json(entries[1]),
      "{\"name\":\"\xc3\xa4\\t\",\"isDir\":true,\"size\":0,\"mtime\":1700000000,\"link\":false}");
  // An empty listing is still an array, so the receiver can loop over it without a special case.
  EXPECT_EQ(file_entries_json({}), "[]");
}

}  // namespace
}  // namespace sk
