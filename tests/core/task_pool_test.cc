// TaskPool's end: shutdown() runs what was queued before it, joins the workers and runs
// nothing posted later.
#include "core/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace sk {
namespace {

TEST(TaskPoolShutdown, RunsWhatIsQueuedThenJoinsAndLaterPostsNeverRun) {
  TaskPool pool(1);
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<int> ran{0};
  pool.post([gate] { (void)gate.wait_for(std::chrono::seconds(10)); });  // holds the worker
  for (int i = 0; i < 3; ++i) pool.post([&] { ++ran; });
  auto stopped = std::async(std::launch::async, [&] { pool.shutdown(); });
  release.set_value();
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(ran, 3);
  pool.post([&] { ++ran; });
  pool.shutdown();  // a second call does nothing
  EXPECT_EQ(ran, 3);
}

}  // namespace
}  // namespace sk
