/*
 * Keeps the time the splash appeared, works out how long it must still stay and then swaps the
 * windows. A timer thread only waits; the window calls are posted to the main thread, the one
 * place where they are allowed.
 */
#include "app/splash.h"

#include "core/debug_log.h"
#include "core/mutex.h"

namespace sk {

void SplashStart::set(std::chrono::steady_clock::time_point t) {
  MutexLock lock(mu_);
  if (!at_) at_ = t;
}

std::optional<std::chrono::steady_clock::time_point> SplashStart::get() const {
  MutexLock lock(mu_);
  return at_;
}

std::chrono::nanoseconds remaining_splash_time(
    std::optional<std::chrono::steady_clock::time_point> start,
    std::chrono::steady_clock::time_point now) {
  if (!start) return std::chrono::nanoseconds::zero();
  // A `now` before the start counts as no time elapsed, so the wait never exceeds 1.6 s. With 0.5
  // s elapsed, 1.1 s remain.
  auto elapsed = now > *start ? now - *start : std::chrono::steady_clock::duration::zero();
  if (elapsed >= kMinimumSplashTime) return std::chrono::nanoseconds::zero();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(kMinimumSplashTime - elapsed);
}

void reveal_main_window(const AppHandle& app) {
  auto remaining = remaining_splash_time(app.splash_start ? app.splash_start->get() : std::nullopt,
                                         std::chrono::steady_clock::now());
  AppHandle later = app;
  later.splash_start.reset();  // the timer that runs `show` is owned by it
  auto show = [later] {
    if (!later.main_thread) return;
    const bool posted = later.main_thread->post([later] {
      if (!later.windows) return;
      // The steps do not depend on each other's success: the splash is closed even when the main
      // window could not be shown.
      if (!later.windows->show("main")) debug_log("main window not shown");
      if (!later.windows->focus("main")) debug_log("main window not focused");
      if (!later.windows->close("splash")) debug_log("splash window not closed");
    });
    if (!posted) debug_log("main window not revealed: the main loop has ended");
  };
  if (remaining > std::chrono::nanoseconds::zero() && app.splash_start) {
    app.splash_start->timers().after(remaining, std::move(show));
  } else {
    show();
  }
}

}  // namespace sk
