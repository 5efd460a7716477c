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
    auto partial = download_partial_name(name);
    const std::string kind = row.kind;
    if (kind != "beside" && kind != "hidden") {
      ASSERT_FALSE(partial.ok());
      EXPECT_EQ(partial.error(), kind);
      continue;
    }
    ASSERT_TRUE(partial.ok()) << partial.error();
    EXPECT_LE(partial->size(), kMaxNameBytes);
    EXPECT_TRUE(partial->ends_with(".twpart")) << *partial;
    if (kind == "beside") EXPECT_EQ(*partial, name + ".twpart");
    if (kind == "hidden") EXPECT_TRUE(partial->starts_with("." + name.substr(0, 200) + "."));
    // The file system takes it.
    EXPECT_TRUE(create_partial_file((dir.path() / *partial).string()).ok());
    EXPECT_EQ(test::file_names(dir.path()), std::vector<std::string>{*partial});
    std::filesystem::remove(dir.path() / *partial);
  }
  EXPECT_NE(*download_partial_name(std::string(249, 'n')),
            *download_partial_name(std::string(249, 'n')))
      << "two downloads of one long name never share a partial file";
}

}  // namespace
}  // namespace sk
