// Removing a left-behind file: what it removes, and which failures leave a line in the
// diagnostic log, placed at the caller.
#include "core/leftover_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "fixtures/log_capture.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

// A file that is already gone counts as done and stays silent. The other failures give one line
// with the path and the system's text.
TEST(LeftoverFile, OnlyAFailureOtherThanAMissingFileIsLogged) {
  test::TempDir dir;
  const auto file = dir.path() / "upload.part";
  const auto plain = dir.path() / "notes.txt";
  const auto folder = dir.path() / "folder";
  std::ofstream(file) << "partial";
  std::ofstream(plain) << "kept";
  std::filesystem::create_directory(folder);
  struct Row {
    std::filesystem::path path;
    std::string logged;  // "" for no line
    const char* why;
  };
  const Row rows[] = {
      {file, "", "removed"},
      {dir.path() / "never-made.part", "", "already gone"},
      {plain / "inside",
       "left " + (plain / "inside").string() + " behind: Not a directory (os error 20)",
       "a file is no folder"},
      {folder, "left " + folder.string() + " behind: Is a directory (os error 21)",
       "a folder is never removed"},
  };
  // Set before the loop and kept for all rows, so that the messages are let through to the
  // captures.
  test::MessagesDebugSetting on("stagekeeper");
  for (const Row& row : rows) {
    // A new capture for each row keeps an earlier row's line out of this row's count.
    test::LogCapture capture;
    // The failures in the table set errno to 2, 20 or 21, so EAGAIN can only still be there if the
    // function restored it.
    errno = EAGAIN;
    remove_leftover_file(row.path);
    EXPECT_EQ(errno, EAGAIN) << row.why << ": the caller's errno stays";
    auto records = capture.records();
    if (row.logged.empty()) {
      EXPECT_TRUE(records.empty()) << row.why;
      continue;
    }
    ASSERT_EQ(records.size(), 1u) << row.why;
    EXPECT_EQ(records[0].message(), row.logged) << row.why;
    // The record has to name the file of the caller, not the one where the helper is written.
    EXPECT_TRUE(records[0].fields["CODE_FILE"].ends_with("leftover_file_test.cc")) << row.why;
  }
  // Silence alone would also fit a function that does nothing, so the disk is checked too.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(plain));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace sk
