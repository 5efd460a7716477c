// The application as a person starts it: the splash first, then the main window.
#include <algorithm>
#include <thread>

#include "e2e/app_session.h"
#include "fixtures/eventually.h"

namespace sk::e2e {
namespace {

using std::chrono::milliseconds;

const MapRecord* first_map(const std::vector<MapRecord>& maps, int width, int height) {
  for (const auto& m : maps) {
    if (m.window.width == width && m.window.height == height) return &m;
  }
  return nullptr;
}

bool eventually(const std::function<bool()>& condition, milliseconds timeout) {
  return test::eventually(condition, timeout, milliseconds(50));
}

TEST_F(AppSession, SplashShowsFirstAndTheMainWindowFollowsNoEarlierThanTheMinimumSplashTime) {
  const auto launched = std::chrono::steady_clock::now();
  start_app();
  ASSERT_TRUE(x().wait([](auto& maps) { return first_map(maps, 520, 400) != nullptr; },
                       milliseconds(30000)))
      << "no splash window";
  const MapRecord splash = *first_map(x().maps(), 520, 400);

  // The splash card: no frame, above other windows, no taskbar button, fixed size.
  EXPECT_FALSE(x().has_frame(splash.window.id));
  auto state = x().net_wm_state(splash.window.id);
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), state.end());
  EXPECT_EQ(x().min_size(splash.window.id), std::make_pair(520, 400));
  EXPECT_EQ(x().max_size(splash.window.id), std::make_pair(520, 400));
  EXPECT_EQ(splash.window.x, (1920 - 520) / 2) << "centred";
  EXPECT_EQ(splash.window.y, (1080 - 400) / 2);

  // A picture of the splash while its page shows, for the CI artifacts.
  x().wait([](auto& maps) { return first_map(maps, 1500, 920) != nullptr; }, milliseconds(1200));
  if (!first_map(x().maps(), 1500, 920)) x().screenshot(artifacts() / "splash.png");

  ASSERT_TRUE(x().wait([](auto& maps) { return first_map(maps, 1500, 920) != nullptr; },
                       milliseconds(30000)))
      << "no main window";
  const MapRecord main = *first_map(x().maps(), 1500, 920);
  // The 1.6 s count from just before the splash is asked to show, which is after the launch;
  // the splash itself appears some time after that (longer on a busy machine), so what the
  // observer sees of the splash is only bounded loosely.
  EXPECT_GE(main.seen - launched, milliseconds(1600));
  EXPECT_GE(main.seen - splash.seen, milliseconds(800));
  EXPECT_TRUE(x().has_frame(main.window.id));
  EXPECT_EQ(x().min_size(main.window.id), std::make_pair(1000, 600));
  EXPECT_TRUE(eventually([&] { return x().viewable(520, 400).empty(); }, milliseconds(5000)))
      << "the splash stays after the main window appeared";

  wait_for_page();
  // Two animation frames of the visible page: its first frame is on the screen.
  run_async("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  EXPECT_TRUE(x().screenshot(artifacts() / "main.png"));
}

TEST_F(AppSession, MainWindowOpensAt1500x920AndCannotBeMadeSmallerThan1000x600) {
  start_app();
  wait_for_page();
  auto rect = driver().window_rect();
  ASSERT_TRUE(rect) << rect.error();
  EXPECT_EQ(rect->width, 1500);
  EXPECT_EQ(rect->height, 920);
  auto small = driver().set_window_rect({rect->x, rect->y, 800, 500});
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(small->width, 1000);
  EXPECT_EQ(small->height, 600);
}

TEST_F(AppSession, CommandOfAnUnknownNameRejectsWithThePlainErrorText) {
  start_app();
  wait_for_page();
  auto answer = run_async(R"(
    window.__stagekeeper.invoke('Sites_List', {}).then(
      (value) => done(['resolved', value]),
      (error) => done(['rejected', error, typeof error]));)");
  EXPECT_EQ(answer, nlohmann::json({"rejected", "Command Sites_List not found", "string"}));
}

TEST_F(AppSession, PageReachesCommandsAndTheShellsOwnServices) {
  start_app();
  wait_for_page();
  auto answer = run_async(R"(
    const b = window.__stagekeeper;
    Promise.all([b.invoke('sites_list', {}), b.service('app:version', {}),
                 b.service('window:show', {}).catch((e) => e)]).then(done, (e) => done(e));)");
  EXPECT_EQ(answer,
            nlohmann::json({nlohmann::json::array(), "0.1.8", "Service window:show not found"}));
}

}  // namespace
}  // namespace sk::e2e
