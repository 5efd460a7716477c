#include "app/setup.h"

#include <thread>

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
  // If the page never reports that it is ready, the main window still appears. A thread that
  // cannot be started ends the process (std::thread throws, and nothing here catches it).
  std::thread([app] {
    std::this_thread::sleep_for(kSplashFallbackDelay);
    reveal_main_window(app);
  }).detach();

  auto data_dir = resolve_data_dir();
  if (!data_dir) return std::move(data_dir).take_error();
  return prepare_backend_state(*data_dir, std::move(secrets));
}

}  // namespace sk
