// FakeClock: a Clock for tests whose time moves only when the test advances it or something
// sleeps on it; sleeps are recorded instead of waited out. Safe from any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "ftp/clock.h"

namespace sk::test {

class FakeClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    std::lock_guard<std::mutex> hold(mu_);
    return now_;
  }
  void sleep_for(std::chrono::milliseconds d) const override {
    std::lock_guard<std::mutex> hold(mu_);
    sleeps_.push_back(d);
    now_ += d;
  }
  void advance(std::chrono::milliseconds d) {
    std::lock_guard<std::mutex> hold(mu_);
    now_ += d;
  }
  std::vector<std::chrono::milliseconds> sleeps() const {
    std::lock_guard<std::mutex> hold(mu_);
    return sleeps_;
  }

 private:
  mutable std::mutex mu_;
  mutable std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};  // guarded
  mutable std::vector<std::chrono::milliseconds> sleeps_;                        // guarded
};

}  // namespace sk::test
