#include "app/setup.h"

#include "app/splash.h"
#include "app/startup_state.h"
#include "core/debug_log.h"

namespace sk {

Result<BackendState> setup_app(const AppHandle& app, std::shared_ptr<CredentialStore> secrets) {
  app.splash_start->set(std::chrono::steady_clock::now());
  if (app.windows) {
    if (!app.windows->center("splash")) debug_log("splash window not centred");
    if (!app.windows->show("splash")) debug_log("splash window not shown");
  }
  // If the page never reports that it is ready, the main window still appears. A timer that
  // cannot be started ends the process (std::thread throws, and nothing here catches it).
  // The splash time is over by then, so the reveal needs no record of its start: the timer
  // must not hold the record that owns it.
  AppHandle later = app;
  later.splash_start.reset();
  app.splash_start->timers().after(kSplashFallbackDelay, [later] { reveal_main_window(later); });

  auto data_dir = resolve_data_dir();
  if (!data_dir) return std::move(data_dir).take_error();
  return prepare_backend_state(*data_dir, std::move(secrets));
}

}  // namespace sk
