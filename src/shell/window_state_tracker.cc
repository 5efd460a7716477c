/*
 * Connects the window-state rules to GTK. attach restores or records a window's state and then
 * subscribes to its signals; configure events update `states_` between explicit takes, and save
 * refreshes the open windows before writing. `open_` holds the live windows, while `states_` also
 * keeps entries of closed or not yet opened ones, so these survive a save. GTK works in logical
 * pixels and the file in physical ones, hence the scale factors.
 */
#include "shell/window_state_tracker.h"

#include <vector>

#include "core/debug_log.h"
#include "core/file_write.h"

namespace sk {
namespace {

// GDK reports geometry in logical pixels; a 1920x1080 monitor at scale 2 becomes 3840x2160 here.
std::vector<MonitorRect> physical_monitors(GtkWindow* window) {
  std::vector<MonitorRect> out;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    int s = gdk_monitor_get_scale_factor(m);
    out.push_back({g.x * s, g.y * s, g.width * s, g.height * s});
  }
  return out;
}

GdkWindowState gdk_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // A window not yet realized has no GdkWindow and reads as having no state flags.
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
}

WindowSnapshot snapshot(GtkWindow* window) {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  int w = 0, h = 0, x = 0, y = 0;
  gtk_window_get_size(window, &w, &h);
  gtk_window_get_position(window, &x, &y);
  GdkWindowState state = gdk_state(window);
  WindowSnapshot s;
  s.width = static_cast<uint32_t>(std::max(0, w * scale));
  s.height = static_cast<uint32_t>(std::max(0, h * scale));
  s.x = x * scale;
  s.y = y * scale;
  s.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  s.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  s.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  s.decorated = gtk_window_get_decorated(window);
  s.visible = gtk_widget_get_visible(GTK_WIDGET(window));
  return s;
}

}  // namespace

WindowStateTracker::WindowStateTracker(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  auto text = read_file(file_);
  if (text) states_ = parse_window_state(*text);
}

void WindowStateTracker::attach(const std::string& label, GtkWindow* window) {
  if (!is_tracked_window(label) || open_.count(label)) return;
  // Freed by the closure notify of the destroy handler below; `open_` merely points to it.
  auto* t = new Tracked{this, label, window, std::nullopt};
  open_[label] = t;
  auto saved = states_.find(label);
  if (saved == states_.end()) {
    take_window_state(states_[label], snapshot(window));
  } else {
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    RestorePlan plan = plan_restore(saved->second, physical_monitors(window));
    gtk_window_set_decorated(window, plan.decorated);
    if (plan.position) {
      gtk_window_move(window, plan.position->first / scale, plan.position->second / scale);
      t->applied_position = plan.position;
    }
    if (plan.width > 0 && plan.height > 0) {
      gtk_window_resize(window, static_cast<int>(plan.width) / scale,
                        static_cast<int>(plan.height) / scale);
    }
    // Follows the move and resize so that leaving the maximised state can return to the saved
    // rectangle.
    if (plan.maximize) gtk_window_maximize(window);
    if (plan.fullscreen) gtk_window_fullscreen(window);
  }
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), t);
  // on_destroy still reads the record, so deletion is tied to the closure's release and not to the
  // handler itself.
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(on_destroy), t,
      [](gpointer data, GClosure*) { delete static_cast<Tracked*>(data); }, GConnectFlags(0));
}

void WindowStateTracker::take(const std::string& label) {
  auto it = open_.find(label);
  if (it != open_.end()) take_window_state(states_[label], snapshot(it->second->window));
}

void WindowStateTracker::save() {
  if (file_.empty()) return;
  for (const auto& [label, t] : open_) take_window_state(states_[label], snapshot(t->window));
  Status written = create_private_dir(file_.parent_path());
  if (written) written = write_file_atomic(file_, serialize_window_state(states_));
  if (!written) debug_log([&] { return "window state not saved: " + written.error(); });
}

gboolean WindowStateTracker::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* t = static_cast<Tracked*>(data);
  WindowSnapshot now = snapshot(GTK_WINDOW(widget));
  SavedWindowState& state = t->tracker->states_[t->label];
  if (t->applied_position) {
    // The first report after restoring shows the restored place: no move of the user's.
    bool same = t->applied_position->first == now.x && t->applied_position->second == now.y;
    // Cleared after one comparison, so a later return to the same place counts as a move.
    t->applied_position.reset();
    if (same) return FALSE;
  }
  // Runs for a maximised window too: its jump to the monitor's corner puts the earlier position
  // into prev, where plan_restore looks for it. The size test below excludes that case and keeps
  // the normal size.
  if (!now.minimized) note_window_moved(state, now.x, now.y);
  if (!now.maximized && !now.minimized && now.width > 0 && now.height > 0) {
    state.width = now.width;
    state.height = now.height;
  }
  // FALSE lets GTK go on with its own handling of the event.
  return FALSE;
}

void WindowStateTracker::on_destroy(GtkWidget*, gpointer data) {
  auto* t = static_cast<Tracked*>(data);
  // The entry in `states_` stays, ready for the next save.
  t->tracker->open_.erase(t->label);
}

}  // namespace sk
