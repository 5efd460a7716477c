/*
 * Checks the two ways of showing a folder: through a FileManager1 service on the private session
 * bus, and through the program registered for folders when nobody owns that name. Both tests touch
 * the sandbox first, because GLib must not read the environment before it is set.
 */
#include "local/file_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/temp_dir.h"
#include "local/test_desktop_sandbox.h"
#include "local/test_file_manager_bus.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

TEST(DesktopFileManager, AsksTheFileManagerServiceToShowTheFolder) {
  ASSERT_TRUE(test::test_desktop_sandbox().has_bus());
  test::TempDir dir;
  // The space shows that the path is percent-encoded in the URI: "my site" arrives as "my%20site".
  fs::create_directory(dir.path() / "my site");
  test::FakeFileManagerBus bus;
  ASSERT_TRUE(bus.ready());
  auto st = make_desktop_file_manager()->show_folder((dir.path() / "my site").string());
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(bus.calls(),
            std::vector<std::string>{"ShowFolders file://" + dir.path().string() + "/my%20site"});
}

TEST(DesktopFileManager, WithoutTheServiceOpensTheFolderWithItsDefaultProgram) {
  const auto& sandbox = test::test_desktop_sandbox();
  ASSERT_TRUE(sandbox.has_bus());
  test::TempDir dir;
  auto st = make_desktop_file_manager()->show_folder(dir.path().string());
  ASSERT_TRUE(st.ok()) << st.error();
  // The registered opener runs on its own; wait (bounded) for the link it leaves.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::is_symlink(sandbox.opened_link()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // On a timeout the test must end here, since read_symlink throws when there is no link.
  ASSERT_TRUE(fs::is_symlink(sandbox.opened_link()));
  EXPECT_EQ(fs::read_symlink(sandbox.opened_link()), dir.path());
}

}  // namespace
}  // namespace sk
