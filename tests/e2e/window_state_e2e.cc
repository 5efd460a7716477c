// The main window's size and place outlive the application; the splash's never do.
#include <fstream>

#include "core/file_write.h"
#include "e2e/app_session.h"

namespace sk::e2e {
namespace {

using std::chrono::milliseconds;

// Only the size is compared, and it must match exactly; the position plays no part.
bool has_map(const std::vector<MapRecord>& maps, int width, int height) {
  for (const auto& m : maps) {
    if (m.window.width == width && m.window.height == height) return true;
  }
  return false;
}

class WindowStateE2E : public AppSession {
 protected:
  std::filesystem::path state_file() const { return data_dir() / ".window-state.json"; }
  // Unreadable text gives a discarded value and a missing file gives null, so the callers'
  // is_object() check fails in both cases before they index into the result.
  nlohmann::json saved() {
    auto text = read_file(state_file());
    EXPECT_TRUE(text) << text.error();
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
};

TEST_F(WindowStateE2E, SizeAndPlaceOfTheMainWindowSurviveARestartAndTheSplashIsNeverKept) {
  std::filesystem::create_directories(data_dir());
  ASSERT_TRUE(write_file_atomic(state_file(),
                                R"({"splash": {"width": 900, "height": 700, "x": 3, "y": 4}})"));
  start_app();
  // The wait accepts both sizes so that it ends whichever one the splash takes; the check after it
  // then fails if the 900 by 700 written above was used.
  ASSERT_TRUE(
      x().wait([](auto& maps) { return has_map(maps, 520, 400) || has_map(maps, 900, 700); },
               milliseconds(30000)));
  EXPECT_FALSE(has_map(x().maps(), 900, 700)) << "a saved splash entry was applied";
  wait_for_page();
  // These values differ from the 1500 by 920 that the other test expects without a usable file, so
  // finding them later shows that they were saved and restored.
  auto moved = driver().set_window_rect({40, 30, 1200, 800});
  ASSERT_TRUE(moved) << moved.error();
  // The file is read only after the application has ended.
  EXPECT_EQ(close_app(), 0);

  nlohmann::json file = saved();
  ASSERT_TRUE(file.is_object() && file.contains("main")) << file.dump();
  EXPECT_FALSE(file.contains("splash"));
  EXPECT_EQ(file["main"]["width"], 1200);
  EXPECT_EQ(file["main"]["height"], 800);
  EXPECT_EQ(file["main"]["x"], 40);
  EXPECT_EQ(file["main"]["y"], 30);
  EXPECT_EQ(file["main"]["maximized"], false);

  start_app();
  wait_for_page();
  ASSERT_TRUE(x().wait([](auto& maps) { return has_map(maps, 1200, 800); }, milliseconds(30000)));
  auto rect = driver().window_rect();
  ASSERT_TRUE(rect) << rect.error();
  EXPECT_EQ(rect->x, 40);
  EXPECT_EQ(rect->y, 30);
  EXPECT_EQ(rect->width, 1200);
  EXPECT_EQ(rect->height, 800);
}

TEST_F(WindowStateE2E, CorruptFileGivesTheDefinedSizesWithoutAnError) {
  std::filesystem::create_directories(data_dir());
  // The text breaks off before the width's value, so the 1500 found at the end must have been
  // written by the application.
  ASSERT_TRUE(write_file_atomic(state_file(), "{\"main\": {\"width\": "));
  start_app();
  wait_for_page();
  ASSERT_TRUE(x().wait([](auto& maps) { return has_map(maps, 1500, 920); }, milliseconds(30000)));
  EXPECT_EQ(close_app(), 0);
  nlohmann::json file = saved();
  ASSERT_TRUE(file.is_object() && file.contains("main")) << "the file is written anew";
  EXPECT_EQ(file["main"]["width"], 1500);
}

}  // namespace
}  // namespace sk::e2e
