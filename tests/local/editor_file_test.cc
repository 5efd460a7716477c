/*
 * Saves and loads text through write_text_file and read_text_file in a real temporary folder and
 * checks what is left on disk. Reading must hand back the exact bytes or refuse text that is not
 * UTF-8. Writing must leave either the complete new text or the complete old one, with no
 * temporary file beside it. Several tests build a file that a plain rename would damage or could
 * not replace (a link, a second hard link, a folder without write rights) and look at it through
 * its other name or its mode.
 */
#include "local/editor_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/file_write.h"
#include "fixtures/small_tmpfs.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class EditorFile : public ::testing::Test {
 protected:
  std::string at(const std::string& rel) { return (dir.path() / rel).string(); }
  std::string site() { return dir.path().string(); }
  // Writes directly, without the code under test, and does not create parent folders: a test makes
  // those first.
  void file(const std::string& rel, const std::string& content) {
    std::ofstream(dir.path() / rel, std::ios::binary) << content;
  }
  std::string text(const std::string& rel) { return read_file(at(rel)).value(); }
  // Lists the top level only, hidden names included, so a forgotten temporary file shows up.
  // Sorted because directory_iterator gives no fixed order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  test::TempDir dir;
};

TEST_F(EditorFile, ReadGivesTheBytesUnchangedWithAByteOrderMark) {
  // Three bytes of byte order mark and a CRLF: both would be lost if reading tidied the text.
  const std::string bom_text = "\xef\xbb\xbfHallo\r\nWelt";
  file("a.txt", bom_text);
  file("empty.txt", "");
  EXPECT_EQ(read_text_file(site(), "a.txt").value(), bom_text);
  EXPECT_EQ(read_text_file(site(), "empty.txt").value(), "");
}

TEST_F(EditorFile, ReadRefusesTextThatIsNotUtf8) {
  // In Latin-1 these are letters, but the byte fc can never occur in UTF-8.
  file("latin1.txt", "Gr\xfc\xdf");
  // The length 6 is needed because the text contains zero bytes. Without it the string would end
  // after "H", at 3 bytes.
  file("utf16.txt", std::string("\xff\xfeH\0i\0", 6));
  for (const char* name : {"latin1.txt", "utf16.txt"}) {
    auto r = read_text_file(site(), name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error(), "Datei ist nicht UTF-8-kodiert und kann nicht bearbeitet werden");
  }
}

TEST_F(EditorFile, ReadOfAFolderOrMissingFileAnswersTheSystemsText) {
  fs::create_directory(at("sub"));
  EXPECT_EQ(read_text_file(site(), "sub").error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_text_file(site(), "nope").error(), "No such file or directory (os error 2)");
}

TEST_F(EditorFile, WriteCreatesMissingFoldersAndLeavesExactlyTheNewBytes) {
  ASSERT_TRUE(write_text_file(site(), "new/deep/page.html", "<p>\r\n").ok());
  EXPECT_EQ(text("new/deep/page.html"), "<p>\r\n");
  // 22 old bytes against 5 new ones: a rewrite that did not cut the file would leave "shorth
  // longer old text".
  file("long.txt", "a much longer old text");
  ASSERT_TRUE(write_text_file(site(), "long.txt", "short").ok());
  EXPECT_EQ(text("long.txt"), "short");
  ASSERT_TRUE(write_text_file(site(), "long.txt", "").ok());
  EXPECT_EQ(text("long.txt"), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"long.txt", "new"}));  // no temporary left
}

TEST_F(EditorFile, WriteKeepsTheFilesMode) {
  file("run.sh", "old");
  // A mode that a newly created file would not get by itself, so a replacement that forgets to
  // copy the mode is noticed.
  ASSERT_EQ(::chmod(at("run.sh").c_str(), 0750), 0);
  ASSERT_TRUE(write_text_file(site(), "run.sh", "new").ok());
  struct stat st;
  ASSERT_EQ(::stat(at("run.sh").c_str(), &st), 0);
  // The mask drops the file type, which stat returns in the same field.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(EditorFile, WriteGoesThroughALinkToItsTarget) {
  fs::create_directory(at("real"));
  file("real/target.css", "old");
  fs::create_symlink(at("real/target.css"), at("style.css"));
  ASSERT_TRUE(write_text_file(site(), "style.css", "new").ok());
  // Both checks are needed: a rename onto style.css would turn the link into a plain file and
  // leave "old" in the target.
  EXPECT_TRUE(fs::is_symlink(at("style.css")));
  EXPECT_EQ(text("real/target.css"), "new");
}

TEST_F(EditorFile, WriteKeepsAFileWithFurtherHardLinksOneFile) {
  file("a.txt", "old");
  fs::create_hard_link(at("a.txt"), at("b.txt"));
  ASSERT_TRUE(write_text_file(site(), "a.txt", "new").ok());
  // A rename would give a.txt a new inode and leave b.txt with "old". Only writing into the
  // existing file reaches both names.
  EXPECT_EQ(text("b.txt"), "new");
}

TEST_F(EditorFile, WriteInAFolderWithoutWriteRightsRewritesInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  fs::create_directory(at("ro"));
  file("ro/a.txt", "old text");
  // Without write rights on the folder no temporary file can be created in it, but a.txt itself
  // stays writable.
  ASSERT_EQ(::chmod(at("ro").c_str(), 0555), 0);
  // The result is only kept here and checked after the rights are back, so a failed check cannot
  // leave a folder that the clean-up is unable to empty.
  Status st = write_text_file(site(), "ro/a.txt", "new");
  ::chmod(at("ro").c_str(), 0755);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(text("ro/a.txt"), "new");
}

TEST_F(EditorFile, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  file("page.html", "the old page");
  // Files may not grow beyond 1 KiB for a moment, so writing 4 KiB fails in the middle.
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so it is lifted before any check can end the test.
  Status st = write_text_file(site(), "page.html", std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_FALSE(st.ok());
  // With SIGXFSZ ignored, a write beyond the limit returns this error; by default the signal would
  // end the process.
  EXPECT_EQ(st.error(), "File too large (os error 27)");
  EXPECT_EQ(text("page.html"), "the old page");
  EXPECT_EQ(names(), std::vector<std::string>{"page.html"});
}

TEST_F(EditorFile, WriteOverAFolderAnswersTheSystemsText) {
  fs::create_directory(at("sub"));
  EXPECT_EQ(write_text_file(site(), "sub", "x").error(), "Is a directory (os error 21)");
}

TEST_F(EditorFile, AParentThatIsAFileFailsAndTouchesNothing) {
  file("plain", "keep");
  auto st = write_text_file(site(), "plain/x.txt", "x");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Not a directory (os error 20)");
  EXPECT_EQ(text("plain"), "keep");
}

// A file with a second hard link can only be rewritten in place. On a full disk a longer text
// must fail before the old one is cut; a shorter one needs no new room and is saved.
TEST(EditorFileOnAFullDisk, AnInPlaceRewriteReservesRoomBeforeCuttingTheOldText) {
  test::SmallTmpfs disk;
  SK_REQUIRE_SMALL_TMPFS(disk);
  const std::string base = disk.path().string();
  const std::string a = (disk.path() / "a.txt").string();
  const std::string b = (disk.path() / "b.txt").string();
  const std::string old_text(6000, 'o');
  // Written while a.txt has a single name and the disk has room. The hard link and the filling
  // come afterwards, so only the next two writes meet both conditions.
  ASSERT_TRUE(write_text_file(base, "a.txt", old_text).ok());
  fs::create_hard_link(a, b);
  ASSERT_TRUE(disk.fill());

  Status longer = write_text_file(base, "a.txt", std::string(64 * 1024, 'n'));
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.error(), "No space left on device (os error 28)");
  // Read through both names, to show that neither the content nor the shared inode changed.
  EXPECT_EQ(read_file(a).value(), old_text);
  EXPECT_EQ(read_file(b).value(), old_text);

  ASSERT_TRUE(write_text_file(base, "a.txt", "short").ok());
  EXPECT_EQ(read_file(b).value(), "short");
}

}  // namespace
}  // namespace sk
