// The splash reveal: the main window replaces the splash window, never earlier than 1.6 s
// after the splash was shown. reveal_main_window may be called from any thread, any number
// of times; the window changes happen later on the main thread. The waits run on threads
// that SplashStart owns; the host stops them before it ends.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/app_handle.h"
#include "core/delayed_calls.h"
#include "core/mutex.h"

namespace sk {

inline constexpr std::chrono::nanoseconds kMinimumSplashTime{1'600'000'000};
inline constexpr std::chrono::seconds kSplashFallbackDelay{10};

// The instant the splash was shown, written at most once (the first write wins), and the
// timers that wait to reveal the main window. A timer's call must not hold this record (the
// record joins it); the destructor stops the timers.
class SplashStart {
 public:
  void set(std::chrono::steady_clock::time_point t);
  std::optional<std::chrono::steady_clock::time_point> get() const;
  DelayedCalls& timers() { return timers_; }

 private:
  mutable Mutex mu_;
  std::optional<std::chrono::steady_clock::time_point> at_ SK_GUARDED_BY(mu_);
  DelayedCalls timers_;  // last, so it is stopped before the rest goes
};

// The remaining splash time at `now`: 1.6 s minus the time since `start`, never negative;
// zero when no start was recorded.
std::chrono::nanoseconds remaining_splash_time(
    std::optional<std::chrono::steady_clock::time_point> start,
    std::chrono::steady_clock::time_point now);

// Waits out the remaining splash time on a timer of `app.splash_start` (at once when none is
// left or there is no record) and then, on the main thread, shows and focuses "main" and
// closes "splash".
void reveal_main_window(const AppHandle& app);

}  // namespace sk
