// A monotonic clock for MasterState that moves only when the test moves it. Safe from any
// thread, so command tasks may read it.
#pragma once

#include <atomic>
#include <chrono>

#include "master/master_state.h"

namespace sk::test {

class FakeTime {
 public:
  void advance(std::chrono::milliseconds d) { offset_ms_ += d.count(); }
  std::chrono::steady_clock::time_point now() const {
    return kStart + std::chrono::milliseconds(offset_ms_.load());
  }
  // A clock for MasterState::now that reads this one; it must outlive the state's use.
  MasterState::Clock clock() const {
    return [this] { return now(); };
  }

 private:
  static constexpr std::chrono::steady_clock::time_point kStart{std::chrono::hours(1000)};
  std::atomic<int64_t> offset_ms_{0};
};

}  // namespace sk::test
