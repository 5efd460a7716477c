/*
 * Drives setup_app with a queued main thread and a window recorder, and reads the result from the
 * recorded calls, the data folder and the returned state. The fixture keeps the concrete recorders
 * that it also hands to app_, so a test can run the queued tasks itself and then look at the calls
 * in order.
 */
#include "app/setup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "app/splash.h"
#include "core/file_write.h"
#include "fixtures/command_harness.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

// setup_app against recorders, with XDG_DATA_HOME in a temporary folder.
class SetupAppTest : public ::testing::Test {
 protected:
  // Must run before setup_app, which finds its data folder through this variable and its
  // collaborators through app_.
  void SetUp() override {
    setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    app_.main_thread = main_thread_;
    app_.windows = windows_;
    app_.splash_start = std::make_shared<SplashStart>();
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  std::filesystem::path data_dir() const { return home_.path() / STAGEKEEPER_IDENTIFIER; }

  test::TempDir home_;
  std::shared_ptr<test::QueuedMainThread> main_thread_ = std::make_shared<test::QueuedMainThread>();
  std::shared_ptr<test::RecordingWindows> windows_ = std::make_shared<test::RecordingWindows>();
  AppHandle app_;
};

TEST_F(SetupAppTest, ShowsTheSplashCentredAndPreparesTheDataFolder) {
  auto state = setup_app(app_, make_memory_store());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(windows_->calls(), (std::vector<std::string>{"center splash", "show splash"}));
  EXPECT_TRUE(app_.splash_start->get().has_value());
  EXPECT_TRUE(std::filesystem::is_directory(data_dir()));
  EXPECT_EQ(state->data_dir, data_dir());
  EXPECT_TRUE(state->sites->sites.empty());
}

TEST_F(SetupAppTest, AFileInThePlaceOfTheDataFolderFailsTheStartAfterTheSplash) {
  // A regular file now stands at the folder's path, so the folder cannot be created there.
  ASSERT_TRUE(write_file_atomic(data_dir(), "in the way"));
  auto state = setup_app(app_, make_memory_store());
  ASSERT_FALSE(state);
  // Only the marker of a system error is checked, not its number or wording.
  EXPECT_NE(state.error().find("(os error"), std::string::npos) << state.error();
  EXPECT_EQ(windows_->calls(), (std::vector<std::string>{"center splash", "show splash"}));
}

TEST_F(SetupAppTest, MainWindowAppearsAfterTenSecondsWhenThePageNeverReports) {
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(setup_app(app_, make_memory_store()));
  // Wait (bounded) for the fallback's main-thread task.
  while (main_thread_->run_pending() == 0 &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // This lower bound also holds if the loop gave up after 20 seconds. The call list below is what
  // shows that the fallback task ran.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kSplashFallbackDelay);
  EXPECT_EQ(windows_->calls(),
            (std::vector<std::string>{"center splash", "show splash", "show main", "focus main",
                                      "close splash"}));
}

}  // namespace
}  // namespace sk
