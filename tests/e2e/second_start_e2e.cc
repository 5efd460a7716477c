// The application started a second time on the same data folder, as a person does when the
// window is hidden behind others: the new start hands over and ends, and the running
// application's main window comes to the front. After the run the data folder is private.
#include <algorithm>
#include <thread>

#include "app/splash.h"
#include "e2e/app_session.h"
#include "fixtures/eventually.h"
#include "fixtures/local_file.h"
// After the test framework, whose names Xlib's macros would take.
#include <X11/Xlib.h>

namespace sk::e2e {
namespace {

using std::chrono::milliseconds;

// A plain window of the test that covers the whole screen, above everything mapped before.
class CoveringWindow {
 public:
  explicit CoveringWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1920, 1080, 0, 0, 0);
    XMapRaised(display_, window_);
    XSync(display_, False);
  }
  ~CoveringWindow() {
    if (display_) XCloseDisplay(display_);
  }
  CoveringWindow(const CoveringWindow&) = delete;
  CoveringWindow& operator=(const CoveringWindow&) = delete;

  bool ok() const { return window_ != 0; }
  // True when `other` is stacked above this window among the screen's top-level windows.
  bool below(unsigned long other) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n))
      return false;
    std::vector<Window> order(children, children + n);  // bottom first
    if (children) XFree(children);
    auto mine = std::find(order.begin(), order.end(), window_);
    auto theirs = std::find(order.begin(), order.end(), other);
    return mine != order.end() && theirs != order.end() && theirs > mine;
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

bool eventually(const std::function<bool()>& condition, milliseconds timeout) {
  return test::eventually(condition, timeout, milliseconds(50));
}

TEST_F(AppSession, ASecondStartHandsOverAndTheRunningMainWindowComesToTheFront) {
  const auto launched = std::chrono::steady_clock::now();
  start_app();
  wait_for_page();
  // The splash's fallback brings the main window to the front once more after its delay;
  // the window is covered only after that, so only the hand-over can raise it.
  std::this_thread::sleep_until(launched + kSplashFallbackDelay + std::chrono::seconds(1));
  const auto mains = x().viewable(1500, 920);
  ASSERT_EQ(mains.size(), 1u) << "no main window on the screen";
  const unsigned long main_window = mains[0].id;

  CoveringWindow cover(display());
  ASSERT_TRUE(cover.ok());
  ASSERT_FALSE(cover.below(main_window)) << "the main window is still in front";

  ChildProcess second({std::string(STAGEKEEPER_BINARY_DIR) + "/stagekeeper"},
                      environment_with(app_environment()), home() / "logs" / "second.log");
  ASSERT_GT(second.pid(), 0);
  const auto status = second.wait_exit(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the second start did not end";
  EXPECT_EQ(*status, 0);

  EXPECT_TRUE(eventually([&] { return cover.below(main_window); }, milliseconds(5000)))
      << "the running main window did not come to the front";
  EXPECT_TRUE(app().running());
  x().wait([](auto&) { return false; }, milliseconds(300));  // take the map records so far
  EXPECT_EQ(std::count_if(x().maps().begin(), x().maps().end(),
                          [](const MapRecord& m) {
                            return m.window.width == 1500 && m.window.height == 920;
                          }),
            1)
      << "a second main window appeared";

  auto closed = close_app();
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(*closed, 0);
  EXPECT_EQ(test::mode_of(data_dir()), 0700u);
  for (const char* file : {".window-state.json", "instance.lock"}) {
    EXPECT_EQ(test::mode_of(data_dir() / file), 0600u) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "instance.sock"));
}

}  // namespace
}  // namespace sk::e2e
