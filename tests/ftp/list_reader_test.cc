// Reading a LIST transfer's data as it arrives: chunks cut anywhere give the same entries,
// the cap refuses the first byte past it, and the item cap the first entry past it.
#include "ftp/list_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "ftp/print_entry.h"

namespace sk {
namespace {

constexpr int64_t kNow = 1700000000;

const std::string kData =
    "total 12\r\n"
    "drwxr-xr-x 2 u g 4096 Jan 5 2023 .\r\n"
    "drwxr-xr-x 2 u g 4096 Jan 5 2023 docs\r\n"
    "\r\n"
    "-rw-r--r-- 1 u g 12 Mar 1 10:15 a \xff.txt\r\n"
    "type=file;size=3;modify=20240115103000; last";  // no final LF

std::vector<FileEntry> Entries(std::vector<ListedEntry> listed) {
  std::vector<FileEntry> out;
  for (ListedEntry& e : listed) out.push_back(std::move(e.entry));
  return out;
}

TEST(ListingReader, ChunksCutAnywhereGiveTheSameEntries) {
  ListingReader whole(kNow);
  ASSERT_TRUE(whole.feed(kData));
  const std::vector<FileEntry> want = Entries(whole.finish());
  ASSERT_EQ(want.size(), 3u);  // docs, the file with its byte outside UTF-8 kept, last
  EXPECT_EQ(want[1].name, "a \xFF.txt");
  EXPECT_EQ(whole.lines(), 5u);  // the empty line is dropped; "total" and "." are lines
  for (size_t cut = 1; cut < 8; ++cut) {
    ListingReader pieces(kNow);
    for (size_t at = 0; at < kData.size(); at += cut) {
      ASSERT_TRUE(pieces.feed(std::string_view(kData).substr(at, cut)));
    }
    EXPECT_EQ(Entries(pieces.finish()), want) << "chunks of " << cut;
  }
}

TEST(ListingReader, CountsTheLinesItCannotRead) {
  const std::string data =
      "total 3\r\n"                                          // skipped: a summary
      "drwxr-xr-x 2 u g 0 Jan 5 2023 .\r\n"                  // skipped: the folder itself
      "\r\n"                                                 // dropped: empty
      "crw-r--r-- 1 u g 5, 1 Jan 5 2023 tty\r\n"             // skipped: a device
      "-rw-r--r-- 1 u g 5 Foo 5 2023 v;rev=2;notes.txt\r\n"  // unread: a bad Unix date
      "garbage\r\n"                                          // unread: no form
      "-rw-r--r-- 1 u g 5 Jan 5 2023 kept\r\n";
  for (size_t cut : {size_t{1}, size_t{7}, data.size()}) {
    ListingReader reader(kNow);
    for (size_t at = 0; at < data.size(); at += cut) {
      ASSERT_TRUE(reader.feed(std::string_view(data).substr(at, cut)));
    }
    const auto entries = Entries(reader.finish());
    ASSERT_EQ(entries.size(), 1u) << "chunks of " << cut;
    EXPECT_EQ(entries[0].name, "kept");
    EXPECT_EQ(reader.unread_lines(), 2u) << "chunks of " << cut;
  }
}

TEST(ListingReader, TheCapTakesExactlyItsBytesAndRefusesTheNext) {
  ListingReader reader(kNow, 10);
  EXPECT_TRUE(reader.feed("0123456"));
  EXPECT_FALSE(reader.feed("7890"));  // 11 bytes: refused whole
  EXPECT_TRUE(reader.feed("789"));    // 10 bytes
  EXPECT_FALSE(reader.feed("x"));
  EXPECT_TRUE(reader.feed(""));
}

TEST(ListingReader, EntriesPastTheirCapAreRefusedAndTold) {
  ListingReader reader(kNow, 1000, 2);
  EXPECT_TRUE(reader.feed("total 3\r\n type=file; a\r\n b\r\n"));  // "total" is no entry
  EXPECT_FALSE(reader.too_many_items());
  EXPECT_FALSE(reader.feed(" c\r\n"));
  EXPECT_TRUE(reader.too_many_items());
  EXPECT_FALSE(reader.feed(" d\r\n"));
  EXPECT_EQ(reader.finish().size(), 2u);
}

}  // namespace
}  // namespace sk
