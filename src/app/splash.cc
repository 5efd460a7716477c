#include "app/splash.h"

#include <thread>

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
  auto elapsed = now > *start ? now - *start : std::chrono::steady_clock::duration::zero();
  if (elapsed >= kMinimumSplashTime) return std::chrono::nanoseconds::zero();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(kMinimumSplashTime - elapsed);
}

void reveal_main_window(const AppHandle& app) {
  auto remaining = remaining_splash_time(app.splash_start ? app.splash_start->get() : std::nullopt,
                                         std::chrono::steady_clock::now());
  std::thread([app, remaining] {
    if (remaining > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(remaining);
    if (!app.main_thread) return;
    (void)app.main_thread->post([app] {
      if (!app.windows) return;
      (void)app.windows->show("main");
      (void)app.windows->focus("main");
      (void)app.windows->close("splash");
    });
  }).detach();
}

}  // namespace sk
