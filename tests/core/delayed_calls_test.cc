// DelayedCalls: a call runs once its delay has passed, and stop() ends a wait at once,
// dropping the call, so an owner can always be joined.
#include "core/delayed_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace sk {
namespace {

TEST(DelayedCalls, ACallRunsOnItsOwnThreadOnceItsDelayHasPassed) {
  DelayedCalls calls;
  std::promise<std::chrono::steady_clock::time_point> ran;
  auto when = ran.get_future();
  const auto started = std::chrono::steady_clock::now();
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> other_thread{false};
  calls.after(std::chrono::milliseconds(100), [&] {
    other_thread = std::this_thread::get_id() != caller;
    ran.set_value(std::chrono::steady_clock::now());
  });
  // Ten seconds is only a bound against hanging. The delay itself is checked from below, so a slow
  // machine does not fail the test.
  ASSERT_EQ(when.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_GE(when.get() - started, std::chrono::milliseconds(100));
  EXPECT_TRUE(other_thread);
}

TEST(DelayedCalls, StopEndsAWaitAtOnceAndTheCallNeverRuns) {
  std::atomic<bool> ran{false};
  auto calls = std::make_unique<DelayedCalls>();
  calls->after(std::chrono::hours(1), [&] { ran = true; });
  // A second, longer wait shows that stop() ends every pending one, not just the next due.
  calls->after(std::chrono::hours(2), [&] { ran = true; });
  // Runs on another thread so that the test can put a time limit on stop().
  auto stopped = std::async(std::launch::async, [&] { calls->stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  calls->after(std::chrono::milliseconds(0), [&] { ran = true; });  // after stop: not started
  // Destroyed before `ran` is read, so no call can still be on its way at the check.
  calls.reset();
  EXPECT_FALSE(ran);
}

TEST(DelayedCalls, ADestroyedOwnerWaitsForACallUnderWay) {
  // Declared outside the block, because the call uses them while `calls` is being destroyed.
  std::atomic<bool> finished{false};
  std::promise<void> entered;
  auto in_call = entered.get_future();
  {
    DelayedCalls calls;
    calls.after(std::chrono::milliseconds(0), [&] {
      entered.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      finished = true;
    });
    // The block is left only once the call has begun. Its 200 ms sleep is then still running, so
    // `finished` is true only if the destructor waited.
    ASSERT_EQ(in_call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace sk
