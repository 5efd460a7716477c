#include "shell/run.h"

#include <glib-unix.h>
#include <pthread.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "app/setup.h"
#include "app/splash.h"
#include "app/startup_state.h"
#include "core/leftover_file.h"
#include "jobs/registry.h"
#include "shell/automation.h"
#include "shell/colour_chooser.h"
#include "shell/command_channel.h"
#include "shell/context.h"
#include "shell/dialog_script.h"
#include "shell/drag_drop.h"
#include "shell/glib_main_thread.h"
#include "shell/instance_handover.h"
#include "shell/page_chords.h"
#include "shell/page_close.h"
#include "shell/page_events.h"
#include "shell/shell_services.h"
#include "shell/shell_windows.h"
#include "shell/web_views.h"
#include "shell/window_state_tracker.h"

namespace sk {
namespace {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kFailedStart = 101;
// How long the end of the process waits for cancelled jobs; each sees its cancel within
// 200 ms, and every wait on a peer is bounded.
constexpr std::chrono::seconds kJobStopBound{5};

// A start that cannot go on: the reason on standard error, and the process's exit status.
int failed_start(const std::string& message) {
  std::cerr << message << std::endl;
  return kFailedStart;
}

struct ContextJob {
  const AssetTable* assets;
  AppContext context;
  bool ok = false;
};

void* create_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = generate_context(*job->assets);
    job->ok = true;
  } catch (const std::exception& e) {
    std::cerr << "failed to create the generated context: " << e.what() << std::endl;
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack, and waits for it. Nothing
// when it failed; the reason is on standard error.
std::optional<AppContext> context_on_own_thread(const AssetTable& assets) {
  ContextJob job{&assets, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, create_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    return std::nullopt;
  }
  pthread_setname_np(thread, "sk-gen-context");
  pthread_join(thread, nullptr);
  if (!job.ok) return std::nullopt;
  return std::move(job.context);
}

bool has_switch(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

bool debug_webview() {
  const char* v = std::getenv("STAGEKEEPER_WEBVIEW_DEBUG");
  return v && std::strcmp(v, "1") == 0;
}

std::filesystem::path cache_dir(const AppContext& context) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg && xdg[0] == '/') return std::filesystem::path(xdg) / context.identifier;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / context.identifier;
}

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

// The end of the process, after the event loop: nothing more reaches the main thread, the
// splash timers end, the jobs are cancelled and joined (for at most kJobStopBound), and the
// task pool finishes what it has and joins its workers. Then every value can go.
void stop_threads(const AppHandle& app, GlibMainThread& main_thread, const BackendState& state) {
  main_thread.stop();
  app.splash_start->timers().stop();
  if (!stop_all_jobs(*state.jobs, kJobStopBound))
    std::cerr << "jobs still running at exit; waiting for them" << std::endl;
  app.tasks->shutdown();
}

}  // namespace

int run(int argc, char** argv) {
  const bool automation = has_switch(argc, argv, "--automation");
  const bool debug = debug_webview();

  // One application per data folder: a later start hands over to the running one and ends.
  // Its startup id is read before GTK takes it from the environment.
  const char* startup_id = std::getenv("DESKTOP_STARTUP_ID");
  auto data_dir = resolve_data_dir();
  std::filesystem::path base = data_dir ? *data_dir : std::filesystem::path();
  DataDirClaim owner;  // held until run() returns
  if (data_dir) {
    auto claim = claim_or_hand_over(base, startup_id ? startup_id : "");
    if (!claim) return failed_start("error while running application: " + claim.error());
    if (claim->in_use) return 0;
    owner = std::move(*claim);
  }

  std::optional<AppContext> built = context_on_own_thread(embedded_assets());
  if (!built) return kFailedStart;
  AppContext context = std::move(*built);
  if (!gtk_init_check(&argc, &argv)) {
    return failed_start("error while running application: cannot open the display");
  }

  // What the windows, the page and the back end share lives until run() returns, after
  // stop_threads has ended every thread that borrows it.
  auto windows = std::make_shared<ShellWindows>();
  auto main_thread = std::make_shared<GlibMainThread>();
  WindowStateTracker window_state(data_dir ? base / kWindowStateFileName : std::filesystem::path());
  WebKitWebContext* web =
      create_web_context(context, {base / "webview", cache_dir(context) / "webview", automation});
  GdkPixbuf* icon = load_window_icon(*context.assets);

  AppHandle app;
  app.main_thread = main_thread;
  app.events = std::make_shared<PageEvents>(main_thread, windows.get());
  app.windows = windows;
  app.tasks = std::make_shared<TaskPool>(std::max(4u, std::thread::hardware_concurrency()));
  app.splash_start = std::make_shared<SplashStart>();
  app.version = context.version;

  ShellServices services(*windows, dialog_script_from_environment(automation), context.version);
  std::optional<BackendState> state;
  ChannelTarget channel{app, windows.get(), &services,
                        [&state]() -> const BackendState* { return state ? &*state : nullptr; }};

  for (const WindowConfig& config : context.windows) {
    bool is_main = config.label == "main";
    ShellWindow w = create_shell_window(
        config, web,
        {.controlled_by_automation = automation && is_main, .debug = debug, .icon = icon});
    windows->add(config.label, w.window, w.view);
    window_state.attach(config.label, w.window);
    if (is_main) {
      attach_command_channel(w.content, &channel);
      attach_drag_drop(w.view, windows.get());
      attach_page_close(w.view, w.window, &services.dialogs());
      attach_page_chords(w.view);
      attach_colour_chooser(w.view, &services.dialogs());
    } else {
      refuse_drops(w.view);
    }
    load_page(w.view, config);
  }
  windows->set_on_close_request(
      [&window_state](const std::string& label) { window_state.take(label); });
  windows->set_on_last_closed([] { gtk_main_quit(); });
  if (automation) enable_automation(web, windows.get());
  if (data_dir) {
    auto listening = listen_for_hand_over(
        base, [w = windows.get()](const std::string& id) { raise_for_hand_over(*w, id); });
    if (!listening)
      std::cerr << "later starts cannot hand over: " << listening.error() << std::endl;
  }

  auto setup = setup_app(app, make_secret_service_store());
  if (!setup) {
    app.splash_start->timers().stop();
    return failed_start("Failed to setup app: " + setup.error());
  }
  state = std::move(*setup);

  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  gtk_main();
  stop_threads(app, *main_thread, *state);
  window_state.save();
  if (data_dir) remove_leftover_file(base / kInstanceSocketFileName);
  return 0;
}

}  // namespace sk
