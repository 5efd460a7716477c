/*
 * Supplies the real clock by forwarding to the standard library; it holds no state, so separate
 * instances returned here are interchangeable.
 */
#include "ftp/clock.h"

#include <thread>

namespace sk {

namespace {

class SteadyClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::now();
  }
  void sleep_for(std::chrono::milliseconds duration) const override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

std::shared_ptr<const Clock> steady_clock_source() {
  return std::make_shared<SteadyClock>();
}

}  // namespace sk
