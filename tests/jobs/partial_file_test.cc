// The partial file of a download: its name fits the file system for every target name that
// fits, and a target that cannot be named fails before anything is made.
#include "jobs/partial_file.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/temp_dir.h"

namespace sk {
namespace {

TEST(DownloadPartial, EveryTargetNameThatFitsGetsAPartialNameThatFits) {
  struct Row {
    size_t length;
    const char* kind;  // "beside": "{name}.twpart"; "hidden": a short hidden name; else the error
  };
  const Row rows[] = {
      {10, "beside"},  {248, "beside"},  // 248 + 7 = 255: still fits beside
      {249, "hidden"}, {255, "hidden"}, {256, "File name too long (os error 36)"},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const std::string name(row.length, 'n');
    auto partial = create_download_partial((dir.path() / name).string());
    const std::string kind = row.kind;
    if (kind != "beside" && kind != "hidden") {
      ASSERT_FALSE(partial.ok());
      EXPECT_EQ(partial.error(), kind);
      EXPECT_TRUE(test::file_names(dir.path()).empty());
      continue;
    }
    ASSERT_TRUE(partial.ok()) << partial.error();
    const std::string made = partial->path.filename().string();
    EXPECT_LE(made.size(), kMaxNameBytes);
    EXPECT_TRUE(made.ends_with(".twpart")) << made;
    if (kind == "beside") EXPECT_EQ(made, name + ".twpart");
    if (kind == "hidden") EXPECT_TRUE(made.starts_with("." + name.substr(0, 100))) << made;
    EXPECT_EQ(test::file_names(dir.path()), std::vector<std::string>{made});
    std::filesystem::remove(partial->path);
  }
}

}  // namespace
}  // namespace sk
