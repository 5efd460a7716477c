// Looks at the X server that the application runs on, as a person would see it: which
// top-level windows are mapped, when they were mapped, their size and window-manager hints,
// and screenshots. Test thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace sk::e2e {

struct TopWindow {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// A top-level window that became visible, and when the observer saw it.
struct MapRecord {
  TopWindow window;
  std::chrono::steady_clock::time_point seen;
};

class XObserver {
 public:
  // Connects to `display` (":N") and starts recording maps of top-level windows.
  explicit XObserver(const std::string& display);
  ~XObserver();
  XObserver(const XObserver&) = delete;
  XObserver& operator=(const XObserver&) = delete;

  bool connected() const { return display_ != nullptr; }

  // Reads the server's events until `done` holds for the records so far or `timeout` passed.
  bool wait(const std::function<bool(const std::vector<MapRecord>&)>& done,
            std::chrono::milliseconds timeout);
  const std::vector<MapRecord>& maps() const { return maps_; }

  // The mapped top-level windows of the given size now.
  std::vector<TopWindow> viewable(int width, int height);

  // The window-manager hints the application set on a window.
  bool has_frame(unsigned long window);  // _MOTIF_WM_HINTS decorations
  std::vector<std::string> net_wm_state(unsigned long window);
  std::optional<std::pair<int, int>> min_size(unsigned long window);
  std::optional<std::pair<int, int>> max_size(unsigned long window);

  // The whole screen as PNG.
  bool screenshot(const std::filesystem::path& png);

 private:
  void record_event();
  Display* display_ = nullptr;
  std::vector<MapRecord> maps_;
};

}  // namespace sk::e2e
