// Keeps the window-state file up to date for the tracked windows (all but "splash"): applies a
// window's saved state when it is created (never its visibility), follows its moves and
// resizes, takes its whole state when it is asked to close, and writes the file when the
// application exits. Main thread only; GTK's destroy of each attached window must come
// before this object goes, or never (the shell keeps it until the event loop has ended).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "shell/window_state.h"

namespace sk {

class WindowStateTracker {
 public:
  // Reads `file` (missing, unreadable or malformed: no saved state). An empty path keeps
  // nothing and writes nothing.
  explicit WindowStateTracker(std::filesystem::path file);
  WindowStateTracker(const WindowStateTracker&) = delete;
  WindowStateTracker& operator=(const WindowStateTracker&) = delete;

  // Applies the saved state of `label` to the new, hidden `window` and follows it from now on.
  // Untracked labels are left alone.
  void attach(const std::string& label, GtkWindow* window);

  // Takes the whole state of an open tracked window.
  void take(const std::string& label);

  // Takes the state of every open tracked window and writes the whole file; a failure is
  // ignored.
  void save();

 private:
  struct Tracked {
    WindowStateTracker* tracker;
    std::string label;
    GtkWindow* window;
    std::optional<std::pair<int32_t, int32_t>> applied_position;  // physical pixels
  };
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data);
  static void on_destroy(GtkWidget* widget, gpointer data);

  std::filesystem::path file_;
  WindowStateFile states_;
  std::map<std::string, Tracked*> open_;  // owned by the windows' signal data
};

}  // namespace sk
