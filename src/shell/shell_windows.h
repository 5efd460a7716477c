// The shell's open windows by label, and the window operations the back end may ask for
// (centre, show, focus, close). Main thread only. A window leaves the registry when GTK
// destroys it; when the last one goes, the registry calls its on-last-closed hook.
// The registry must outlive every window it holds (the shell keeps it for the process).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/app_handle.h"

namespace sk {

class ShellWindows final : public Windows {
 public:
  ShellWindows() = default;
  ShellWindows(const ShellWindows&) = delete;
  ShellWindows& operator=(const ShellWindows&) = delete;

  // Takes `window` (with its `view`) into the registry; no ownership beyond GTK's own.
  void add(const std::string& label, GtkWindow* window, WebKitWebView* view);
  GtkWindow* window(std::string_view label) const;    // null when not open
  WebKitWebView* view(std::string_view label) const;  // null when not open
  std::vector<std::string> labels() const;

  // Runs before a window is closed by close(). A close request of the user goes to the page
  // first (page_close.h) and ends in close() when the page may go.
  void set_on_close_request(std::function<void(const std::string& label)> hook);
  void set_on_last_closed(std::function<void()> hook);

  bool center(const std::string& label) override;
  bool show(const std::string& label) override;
  bool focus(const std::string& label) override;
  bool close(const std::string& label) override;

 private:
  struct Open {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
  };
  static void on_destroy(GtkWidget* widget, gpointer data);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static void on_view_close(WebKitWebView* view, gpointer data);

  std::map<std::string, Open, std::less<>> open_;
  std::function<void(const std::string&)> on_close_request_;
  std::function<void()> on_last_closed_;
};

}  // namespace sk
