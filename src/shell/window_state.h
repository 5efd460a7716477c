// The window-state file ".window-state.json" in the data folder: per window label its size,
// position, maximised, decorations and full-screen state (flags 55: every flag but
// visibility), and the rules for restoring and updating it. "splash" is never tracked.
// Pure values and functions; the GTK side is window_state_tracker.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sk {

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

// The flag bits of what is kept.
enum WindowStateFlag : uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
};
inline constexpr uint32_t kWindowStateFlags = 55;  // all but kStateVisible

// One window's saved state, in physical pixels.
struct SavedWindowState {
  uint32_t width = 0;  // inner size
  uint32_t height = 0;
  int32_t x = 0;  // outer top-left position
  int32_t y = 0;
  int32_t prev_x = 0;  // the position before the latest move
  int32_t prev_y = 0;
  bool maximized = false;
  bool visible = false;  // written, never applied
  bool decorated = true;
  bool fullscreen = false;
};

using WindowStateFile = std::map<std::string, SavedWindowState>;

// Whether the window with `label` has its state kept ("splash" never has).
bool is_tracked_window(std::string_view label);

// Reads the file's text. A malformed text, or an entry of the wrong shape, gives an empty
// map. An entry for an untracked window is dropped.
WindowStateFile parse_window_state(std::string_view text);

// The file's text: one object keyed by label, indented by two spaces.
std::string serialize_window_state(const WindowStateFile& file);

struct MonitorRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// What restoring a saved state does to a new window, in the order of the fields.
struct RestorePlan {
  bool decorated = true;
  std::optional<std::pair<int32_t, int32_t>> position;  // only when a corner is on a monitor
  uint32_t width = 0;
  uint32_t height = 0;
  bool maximize = false;
  bool fullscreen = false;
};

RestorePlan plan_restore(const SavedWindowState& saved, std::span<const MonitorRect> monitors);

// A move of a window that is not minimised: the replaced position goes to prev_x/prev_y.
void note_window_moved(SavedWindowState& state, int32_t x, int32_t y);

// What a window shows now, for taking its state.
struct WindowSnapshot {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool visible = false;
};

// Takes the state from the window: flags always; size and position only while it is neither
// maximised nor minimised, and a size with a zero side not at all.
void take_window_state(SavedWindowState& state, const WindowSnapshot& now);

}  // namespace sk
