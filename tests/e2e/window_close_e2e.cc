// The window manager's close button on the main window: the close goes through the page, and
// a page with nothing to keep ends the application at once, with the window positions saved.
#include <thread>

#include "e2e/app_session.h"
#include "e2e/x_close.h"

namespace sk::e2e {
namespace {

TEST_F(AppSession, CloseButtonEndsTheApplicationAndKeepsTheWindowPositions) {
  start_app();
  wait_for_page();
  auto rect = driver().window_rect();
  ASSERT_TRUE(rect) << rect.error();
  auto windows = x().viewable(rect->width, rect->height);
  ASSERT_FALSE(windows.empty()) << "the main window is not mapped";
  for (const auto& w : windows) ASSERT_TRUE(send_close_request(display(), w.id));
  auto status = app().wait_exit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the application did not end";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(std::filesystem::exists(data_dir() / ".window-state.json"));
}

}  // namespace
}  // namespace sk::e2e
