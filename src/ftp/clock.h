// Clock: the monotonic time and the sleeping of the FTP pools, behind a seam so that tests can
// run the idle-probe rule and the retry pauses without waiting. Implementations must be safe
// to call from any thread.
#pragma once

#include <chrono>
#include <memory>

namespace sk {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) const = 0;
};

// The real clock: std::chrono::steady_clock and std::this_thread::sleep_for. Stateless.
std::shared_ptr<const Clock> steady_clock_source();

}  // namespace sk
