#include "shell/shell_windows.h"

namespace sk {
namespace {

struct Binding {
  ShellWindows* windows;
  std::string label;
};

void free_binding(gpointer data, GClosure*) {
  delete static_cast<Binding*>(data);
}

}  // namespace

void ShellWindows::add(const std::string& label, GtkWindow* window, WebKitWebView* view) {
  open_[label] = Open{window, view};
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), new Binding{this, label},
                        free_binding, GConnectFlags(0));
  g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete), new Binding{this, label},
                        free_binding, GConnectFlags(0));
  // WebKit asks to close the view (WebDriver's "close window"): the window closes with it.
  g_signal_connect_data(view, "close", G_CALLBACK(on_view_close), new Binding{this, label},
                        free_binding, GConnectFlags(0));
}

void ShellWindows::on_view_close(WebKitWebView*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  b->windows->close(b->label);
}

GtkWindow* ShellWindows::window(std::string_view label) const {
  auto it = open_.find(label);
  return it == open_.end() ? nullptr : it->second.window;
}

WebKitWebView* ShellWindows::view(std::string_view label) const {
  auto it = open_.find(label);
  return it == open_.end() ? nullptr : it->second.view;
}

std::vector<std::string> ShellWindows::labels() const {
  std::vector<std::string> out;
  for (const auto& [label, open] : open_) out.push_back(label);
  return out;
}

void ShellWindows::set_on_close_request(std::function<void(const std::string&)> hook) {
  on_close_request_ = std::move(hook);
}

void ShellWindows::set_on_last_closed(std::function<void()> hook) {
  on_last_closed_ = std::move(hook);
}

bool ShellWindows::center(const std::string& label) {
  GtkWindow* w = window(label);
  if (!w) return false;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return false;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int width = 0, height = 0;
  gtk_window_get_size(w, &width, &height);
  gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return true;
}

bool ShellWindows::show(const std::string& label) {
  GtkWindow* w = window(label);
  if (!w) return false;
  gtk_widget_show(GTK_WIDGET(w));
  // Send the map request now rather than at the end of this main-loop turn, so the window
  // appears when it is asked to, not when the current task has finished.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(w)));
  return true;
}

bool ShellWindows::focus(const std::string& label) {
  GtkWindow* w = window(label);
  if (!w) return false;
  gtk_window_present(w);
  return true;
}

bool ShellWindows::close(const std::string& label) {
  GtkWindow* w = window(label);
  if (!w) return false;
  if (on_close_request_) on_close_request_(label);
  gtk_widget_destroy(GTK_WIDGET(w));
  return true;
}

void ShellWindows::on_destroy(GtkWidget*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  ShellWindows* self = b->windows;
  self->open_.erase(b->label);
  if (self->open_.empty() && self->on_last_closed_) self->on_last_closed_();
}

gboolean ShellWindows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* b = static_cast<Binding*>(data);
  // The page may keep its window open (unsaved work): WebKit runs its "beforeunload" and
  // emits "close" only when the page may go, which closes the window through close().
  if (WebKitWebView* view = b->windows->view(b->label)) {
    webkit_web_view_try_close(view);
    return TRUE;
  }
  if (b->windows->on_close_request_) b->windows->on_close_request_(b->label);
  return FALSE;  // GTK then destroys the window
}

}  // namespace sk
