/*
 * Checks how window placement is saved, read back and applied. serialize_window_state and
 * parse_window_state turn a map of window labels into JSON text and back, plan_restore decides
 * what of a saved entry fits the present monitors, and note_window_moved and take_window_state
 * update an entry from the live window.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(WindowStateFile, RoundTripsEveryKeyWithTwoSpaceIndent) {
  WindowStateFile file;
  // The order is width, height, x, y, prev_x, prev_y, maximized, visible, decorated, fullscreen,
  // as the checks below show.
  file["main"] = {1200, 800, -5, 40, 10, 20, true, true, false, true};
  std::string text = serialize_window_state(file);
  EXPECT_NE(text.find("\n  \"main\": {\n    \"width\": 1200,"), std::string::npos) << text;
  WindowStateFile back = parse_window_state(text);
  ASSERT_EQ(back.count("main"), 1u);
  const auto& s = back["main"];
  EXPECT_EQ(s.width, 1200u);
  EXPECT_EQ(s.height, 800u);
  EXPECT_EQ(s.x, -5);
  EXPECT_EQ(s.y, 40);
  EXPECT_EQ(s.prev_x, 10);
  EXPECT_EQ(s.prev_y, 20);
  EXPECT_TRUE(s.maximized);
  EXPECT_TRUE(s.visible);
  EXPECT_FALSE(s.decorated);
  EXPECT_TRUE(s.fullscreen);
}

TEST(WindowStateFile, SplashIsNeverReadNorWritten) {
  auto file = parse_window_state(R"({"splash": {"width": 10, "height": 10}, "main": {}})");
  EXPECT_EQ(file.count("splash"), 0u);
  EXPECT_EQ(file.count("main"), 1u);
  // Put in by hand, because the parser has just dropped it and the writer has to leave it out on
  // its own.
  file["splash"] = {};
  EXPECT_EQ(serialize_window_state(file).find("splash"), std::string::npos);
}

TEST(WindowStateFile, MalformedTextMeansNoSavedState) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "empty file"},
      {"{\"main\": {\"width\": 10", "cut off"},
      {"[1, 2]", "not an object"},
      {R"({"main": 5})", "an entry that is no object"},
      {R"({"main": {"width": -1}})", "a negative size"},
      {R"({"main": {"width": 1.5}})", "a fractional size"},
      {R"({"main": {"x": 3000000000}})", "a position beyond 32 bits"},
      {R"({"main": {"maximized": "yes"}})", "a flag that is no boolean"},
      {R"({"other": {}, "main": {"height": "8"}})", "one bad entry spoils the file"},
  };
  // The result is all or nothing: in the last row "other" is valid, yet it is lost with the bad
  // "main". 3000000000 fails because a signed 32-bit number ends at 2147483647.
  for (const auto& c : cases) EXPECT_TRUE(parse_window_state(c.text).empty()) << c.why;
}

TEST(WindowStateRestore, PositionOnlyWhenACornerIsOnAMonitor) {
  const MonitorRect monitors[] = {{0, 0, 1920, 1080}};
  SavedWindowState s{1000, 700, 100, 50, 0, 0, false, false, true, false};
  EXPECT_EQ(plan_restore(s, monitors).position, std::make_pair(100, 50));

  // With x -900 and width 1000 the right edge lies at 100, so the top right corner (100, 50) is on
  // the monitor.
  s.x = -900;  // the right edge is still on screen
  EXPECT_EQ(plan_restore(s, monitors).position, std::make_pair(-900, 50));

  // The monitor ends at 1920, so no corner is on it. Only the position is dropped; the size is
  // still restored.
  s.x = 5000;  // on a monitor that is gone
  RestorePlan off = plan_restore(s, monitors);
  EXPECT_FALSE(off.position.has_value());
  EXPECT_EQ(off.width, 1000u);
  EXPECT_EQ(off.height, 700u);
}

TEST(WindowStateRestore, MaximisedWindowReturnsToItsPlaceBeforeMaximising) {
  const MonitorRect monitors[] = {{0, 0, 1920, 1080}};
  // x and y hold the maximised place (0, 0), prev_x and prev_y the one before it, and the plan
  // takes the latter.
  SavedWindowState s{1500, 920, 0, 0, 220, 130, true, false, true, false};
  RestorePlan plan = plan_restore(s, monitors);
  EXPECT_EQ(plan.position, std::make_pair(220, 130));
  EXPECT_TRUE(plan.maximize);
}

TEST(WindowStateUpdate, MoveKeepsThePositionItReplaced) {
  SavedWindowState s;
  s.x = 100;
  s.y = 50;
  note_window_moved(s, 0, 0);
  EXPECT_EQ(s.prev_x, 100);
  EXPECT_EQ(s.prev_y, 50);
  // Without this rule the second call would copy (0, 0) over the remembered (100, 50).
  note_window_moved(s, 0, 0);  // no move at all replaces nothing
  EXPECT_EQ(s.prev_x, 100);
}

TEST(WindowStateUpdate, MaximisedMinimisedOrEmptyWindowKeepsSizeAndPlace) {
  SavedWindowState s{1200, 800, 30, 40, 0, 0, false, false, true, false};
  take_window_state(s, {1920, 1080, 0, 0, /*maximized=*/true, false, false, true, true});
  EXPECT_EQ(s.width, 1200u);
  EXPECT_EQ(s.x, 30);
  EXPECT_TRUE(s.maximized);

  take_window_state(s, {10, 10, 5, 5, false, /*minimized=*/true, false, true, false});
  EXPECT_EQ(s.width, 1200u);
  EXPECT_EQ(s.x, 30);

  // Only the size is held back here: the place and the flags of the same reading are taken.
  take_window_state(s, {0, 500, 7, 8, false, false, false, false, true});
  EXPECT_EQ(s.width, 1200u) << "a size with a zero side is not taken";
  EXPECT_EQ(s.x, 7);
  EXPECT_FALSE(s.decorated);
}

}  // namespace
}  // namespace sk
