// Whole-file writes against hostile folders and a second writer: links planted where a
// temporary file could go never redirect a write, two writers of one file never cut each
// other's file, and the program's own folders and files are private.
#include "core/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// lstat reports on a link itself, not on its target. The mask drops the file type and keeps the
// permission bits. A missing path gives 0, which no expected mode here equals.
mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// symlink_status does not follow the link, so a dangling one still counts; a missing path gives
// false.
bool is_link(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

// Restores the umask the test changed.
struct UmaskGuard {
  // umask() sets the new mask and returns the old one in a single call. The mask belongs to the
  // whole process, so a test that kept it would change the files of later tests.
  explicit UmaskGuard(mode_t mask) : old(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old); }
  mode_t old;
};

TEST(CreateNewFile, RefusesEveryExistingNameAndNeverWritesThroughALink) {
  test::TempDir dir, elsewhere;
  const fs::path victim = elsewhere.path() / "victim";
  std::ofstream(victim) << "precious";
  struct Case {
    const char* why;
    fs::path points_to;  // empty: a regular file, not a link
  } cases[] = {
      {"link to an existing file", victim},
      {"dangling link (would create its target)", elsewhere.path() / "created"},
      {"regular file", {}},
  };
  for (const auto& c : cases) {
    const fs::path planted = dir.path() / "planted";
    // Removes the link from the previous round, not what it points to; in the first round there is
    // nothing to remove.
    fs::remove(planted);
    if (c.points_to.empty()) {
      std::ofstream(planted) << "there";
    } else {
      fs::create_symlink(c.points_to, planted);
    }
    auto fd = create_new_file(planted, 0600);
    ASSERT_FALSE(fd) << c.why;
    // All three cases give the same error, so a link is refused for its name alone, whether or not
    // its target exists.
    EXPECT_EQ(fd.error(), "File exists (os error 17)") << c.why;
  }
  EXPECT_EQ(read_file(victim).value(), "precious");
  // Following the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(elsewhere.path() / "created"));
}

TEST(WriteFileAtomic, LinksPlantedAtTheTemporaryNamesAreNeitherFollowedNorReplaced) {
  test::TempDir dir, elsewhere;
  const fs::path target = dir.path() / "sites.json";
  const fs::path victim = elsewhere.path() / "victim";
  std::ofstream(victim) << "precious";
  // The names a fixed scheme would use, and one that looks like ours.
  const char* planted[] = {"sites.json.tmp", ".sites.json.tmp", "sites.json.twpart",
                           ".sites.json.0123456789abcdef.tmp"};
  for (const char* name : planted) fs::create_symlink(victim, dir.path() / name);
  // This link dangles, so a write through it would show as a new file, where the others would show
  // as a changed victim.
  fs::create_symlink(elsewhere.path() / "new", dir.path() / ".sites.json.fedcba9876543210.tmp");

  ASSERT_TRUE(write_file_atomic(target, "[]").ok());
  // The first write creates the target and the second replaces it, so both paths meet the planted
  // links.
  ASSERT_TRUE(write_file_atomic(target, "[1]").ok());
  EXPECT_EQ(read_file(target).value(), "[1]");
  EXPECT_FALSE(is_link(target));
  EXPECT_EQ(read_file(victim).value(), "precious");
  EXPECT_FALSE(fs::exists(elsewhere.path() / "new"));
  for (const char* name : planted) EXPECT_TRUE(is_link(dir.path() / name)) << name;
  // Four planted names, the dangling link and sites.json make six entries; a seventh would be a
  // leftover.
  EXPECT_EQ(test::file_names(dir.path()).size(), std::size(planted) + 2) << "a temporary file left";
}

TEST(WriteFileAtomic, TwoWritersOfOneFileNeverCutEachOthersFile) {
  test::TempDir dir;
  const fs::path target = dir.path() / "sites.json";
  // The versions differ in both letter and length, so a mixture or a cut-off file equals neither
  // of them.
  const std::string versions[] = {std::string(256 * 1024, 'a'), std::string(192 * 1024, 'b')};
  // The target exists before the threads start, so a failed read in the loop below cannot mean
  // that it was not yet written.
  ASSERT_TRUE(write_file_atomic(target, versions[0]).ok());
  constexpr int kWrites = 150;
  // `running` starts at 2, not counted up by the threads, or the reading loop could end before
  // they begin.
  std::atomic<int> failed{0}, running{2};
  std::atomic<int> torn{0}, reads{0};
  auto writer = [&](const std::string& content) {
    for (int i = 0; i < kWrites; ++i) {
      if (!write_file_atomic(target, content).ok()) ++failed;
    }
    --running;
  };
  std::thread one(writer, versions[0]), two(writer, versions[1]);
  while (running > 0) {
    auto text = read_file(target);
    ++reads;
    // A read that fails counts as torn too: the target must be there, whole, at every moment of a
    // replacement.
    if (!text || (*text != versions[0] && *text != versions[1])) ++torn;
  }
  one.join();
  two.join();
  EXPECT_EQ(failed, 0) << "a write failed while the other one ran";
  EXPECT_EQ(torn, 0) << "a reader saw a missing or cut-off file in " << reads << " reads";
  EXPECT_EQ(test::file_names(dir.path()), std::vector<std::string>{"sites.json"});
}

TEST(WriteFileAtomic, FilesAreWrittenPrivateAndAnEarlierWideModeIsTightened) {
  test::TempDir dir;
  // With no mask in force, nothing but the writing code itself can bring the mode down to 0600.
  UmaskGuard open_umask(0);
  const fs::path fresh = dir.path() / "new.json";
  ASSERT_TRUE(write_file_atomic(fresh, "{}").ok());
  EXPECT_EQ(mode_of(fresh), 0600u);
  const fs::path old = dir.path() / "old.json";
  std::ofstream(old) << "{}";
  // Set explicitly, as the test is about an old file that others could read and write.
  fs::permissions(old, fs::perms(0666));
  ASSERT_TRUE(write_file_atomic(old, "{\"n\":1}").ok());
  EXPECT_EQ(mode_of(old), 0600u);
}

TEST(WriteFileAtomic, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  test::TempDir dir;
  const fs::path target = dir.path() / "a.json";
  ASSERT_TRUE(write_file_atomic(target, "old").ok());
  // A folder at the target makes the rename fail after the temporary file was written.
  const fs::path folder = dir.path() / "b.json";
  // The subfolder keeps b.json from being empty, and the failed write must leave it in place.
  fs::create_directories(folder / "inside");
  auto st = write_file_atomic(folder, "new");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read_file(target).value(), "old");
  // The temporary file of the failed write is gone, and both earlier entries remain.
  EXPECT_EQ(test::file_names(dir.path()), (std::vector<std::string>{"a.json", "b.json"}));
  // A missing parent folder is an error; the write does not create it.
  auto missing = write_file_atomic(dir.path() / "no" / "such.json", "x");
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(CreateTempBeside, NamesAreHiddenUniqueAndShortEnoughForALongTarget) {
  test::TempDir dir;
  // In the form .name.<16 hex digits>.tmp this would take 1 + 250 + 1 + 16 + 4 = 272 bytes, over
  // the usual limit of 255 for one name, so the target's part has to be shortened.
  const std::string long_name(250, 'n');
  struct Case {
    std::string target;
    const char* suffix;
  } cases[] = {
      {"page.html", kPartialSuffix}, {"sites.json", kTempSuffix}, {long_name, kTempSuffix}};
  for (const auto& c : cases) {
    auto a = create_temp_beside(dir.path() / c.target, c.suffix, 0600);
    auto b = create_temp_beside(dir.path() / c.target, c.suffix, 0600);
    ASSERT_TRUE(a && b) << c.target.size() << ": " << (a ? b.error() : a.error());
    const std::string name = a->path.filename().string();
    // Two files for the same target exist side by side, so the second call had to find a free
    // name.
    EXPECT_NE(a->path, b->path);
    EXPECT_EQ(name[0], '.');
    EXPECT_TRUE(name.ends_with(c.suffix)) << name;
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(is_temp_name(name, c.suffix)) << name;
    // The two suffixes must stay apart, or a clean-up for one kind would take files of the other.
    EXPECT_FALSE(is_temp_name(name, c.suffix == kTempSuffix ? kPartialSuffix : kTempSuffix));
  }
}

TEST(RemoveStaleTempFiles, TakesOnlyWhatAKilledWriteLeft) {
  test::TempDir dir;
  const fs::path d = dir.path();
  auto temp = create_temp_beside(d / "sites.json", kTempSuffix, 0600);
  ASSERT_TRUE(temp);
  // The descriptor is closed first, as the end of a killed process would close it.
  temp->fd.reset();
  // Near misses that must stay: no leading dot, a "g" where only hex digits count, or the suffix
  // of partial files.
  for (const char* kept : {"sites.json", "notes.tmp", "sites.json.tmp", ".x.0123456789abcdeg.tmp",
                           ".page.html.0123456789abcdef.twpart"}) {
    std::ofstream(d / kept) << "keep";
  }
  // This folder and the link below have fully matching names, but only regular files may be
  // removed.
  fs::create_directory(d / ".dir.0123456789abcdef.tmp");
  fs::create_symlink(d / "sites.json", d / ".link.0123456789abcdef.tmp");
  remove_stale_temp_files(d);
  EXPECT_EQ(
      test::file_names(d),
      (std::vector<std::string>{".dir.0123456789abcdef.tmp", ".link.0123456789abcdef.tmp",
                                ".page.html.0123456789abcdef.twpart", ".x.0123456789abcdeg.tmp",
                                "notes.tmp", "sites.json", "sites.json.tmp"}));
}

TEST(CreatePrivateDir, NewFoldersAre0700AndExistingOnesLoseTheRightsOfOthers) {
  test::TempDir dir;
  UmaskGuard open_umask(0);
  // Two levels are missing, so the call has to create the parent as well.
  const fs::path fresh = dir.path() / "share" / "app";
  ASSERT_TRUE(create_private_dir(fresh).ok());
  EXPECT_EQ(mode_of(fresh), 0700u);
  const fs::path wide = dir.path() / "wide";
  fs::create_directory(wide);
  // Group and others start with rights here, and the call must take them away from a folder it did
  // not create.
  fs::permissions(wide, fs::perms(0775));
  ASSERT_TRUE(create_private_dir(wide).ok());
  EXPECT_EQ(mode_of(wide), 0700u);
  std::ofstream(dir.path() / "file") << "x";
  // A regular file in the way is reported, not replaced.
  EXPECT_EQ(create_private_dir(dir.path() / "file").error(), "File exists (os error 17)");
}

}  // namespace
}  // namespace sk
