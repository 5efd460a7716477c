/*
 * Lists real temporary folders with list_local_dir and compares the entries with what was put
 * there. The tests fix the order (folders first, then names without regard to case), the values
 * taken from the item itself and not from a link's target, and the error text, which begins with
 * the full path. Names are handled as bytes, so one that is not UTF-8 must come back unchanged.
 */
#include "local/local_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>

#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class LocalList : public ::testing::Test {
 protected:
  void file(const std::string& rel, const std::string& content = "") {
    std::ofstream(dir.path() / rel, std::ios::binary) << content;
  }
  // lutimes sets the time of a link itself and does not follow it.
  void set_mtime(const std::string& rel, time_t seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::lutimes((dir.path() / rel).c_str(), times), 0);
  }
  // A failed listing is reported here and gives an empty list, as ASSERT cannot be used in a
  // function that returns a value.
  std::vector<FileEntry> list(const std::string& rel = "") {
    auto r = list_local_dir(dir.path().string(), rel);
    EXPECT_TRUE(r.ok()) << (r ? "" : r.error());
    return r ? *r : std::vector<FileEntry>();
  }
  test::TempDir dir;
};

TEST_F(LocalList, ListsFoldersFirstThenNamesInLowerCaseOrder) {
  file("b.txt");
  file("A.txt");
  file(".hidden");
  fs::create_directory(dir.path() / "Zeta");
  fs::create_directory(dir.path() / "alpha");
  std::vector<std::string> names;
  for (const auto& e : list()) names.push_back(e.name);
  // Plain byte order would put "Zeta" before "alpha". ".hidden" leads the files because the dot
  // sorts before the letters.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta", ".hidden", "A.txt", "b.txt"}));
}

TEST_F(LocalList, FillsEachEntryFromTheItemItself) {
  file("page.html", "12345");
  set_mtime("page.html", 1700000000);
  fs::create_directory(dir.path() / "img");
  auto entries = list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "img");
  EXPECT_TRUE(entries[0].isDir);
  // A folder reports 0, not the size the file system gives for it.
  EXPECT_EQ(entries[0].size, 0u);
  EXPECT_EQ(entries[1], (FileEntry{"page.html", false, 5, 1700000000, false}));
}

TEST_F(LocalList, ALinkToAFolderIsAFileAndNotMarkedAsLink) {
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "alias");
  auto entries = list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "real");
  // "alias" comes after "real" although it sorts earlier by name, because the link counts as a
  // file.
  EXPECT_EQ(entries[1].name, "alias");
  EXPECT_FALSE(entries[1].isDir);
  EXPECT_FALSE(entries[1].link);
  EXPECT_EQ(entries[1].size, (dir.path() / "real").string().size());  // the link's own size
}

TEST_F(LocalList, ATimeBefore1970ReadsAsZero) {
  file("old.txt");
  // One day before the epoch, so the system's own value is negative.
  set_mtime("old.txt", -86400);
  EXPECT_EQ(list()[0].mtime, 0);
}

TEST_F(LocalList, ANameThatIsNotUtf8KeepsItsBytes) {
  // The two names differ in one invalid byte and are created in reverse order. If that byte were
  // replaced by a common placeholder, they could no longer be told apart.
  file("caf\xe9.txt");
  file("caf\xe8.txt");
  EXPECT_EQ(list()[0].name, "caf\xe8.txt");
  EXPECT_EQ(list()[1].name, "caf\xe9.txt");
}

TEST_F(LocalList, AnEmptyFolderGivesAnEmptyList) {
  fs::create_directory(dir.path() / "empty");
  EXPECT_TRUE(list("empty").empty());
}

TEST_F(LocalList, AMissingFolderFailsWithItsPathAndTheSystemsText) {
  // The expected path shows both rules for a rel: the leading ".." is dropped, so the path stays
  // in the folder, and the backslash remains part of the name.
  auto r = list_local_dir(dir.path().string(), "../nope/x\\y");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            (dir.path() / "nope/x\\y").string() + ": No such file or directory (os error 2)");
}

TEST_F(LocalList, AFileIsNotAFolder) {
  file("a.txt");
  auto r = list_local_dir(dir.path().string(), "a.txt");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), (dir.path() / "a.txt").string() + ": Not a directory (os error 20)");
}

}  // namespace
}  // namespace sk
