/*
 * Turns the saved text into checked values and back, and decides how those values meet a live
 * window. Parsing is all or nothing: one bad entry empties the result. note_window_moved keeps the
 * previous position because maximising can arrive as a move, and plan_restore relies on that to
 * find the earlier place. Edges are computed in 64 bits, as a position plus a size can exceed 32.
 */
#include "shell/window_state.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace sk {
namespace {

// The parser stores integers without a minus sign as unsigned and the others as signed, so each
// kind is compared in its own 64-bit type. For uint32_t both 4294967296 and -1 are refused, and so
// is 1.0, which is not stored as an integer.
template <class Int>
bool read_int(const nlohmann::json& entry, const char* key, Int* out) {
  auto it = entry.find(key);
  if (it == entry.end()) return true;  // a missing key keeps its default
  if (!it->is_number_integer()) return false;
  if (it->is_number_unsigned()) {
    auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return false;
    *out = static_cast<Int>(v);
    return true;
  }
  auto v = it->get<int64_t>();
  if (v < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<Int>::max())) {
    return false;
  }
  *out = static_cast<Int>(v);
  return true;
}

bool read_bool(const nlohmann::json& entry, const char* key, bool* out) {
  auto it = entry.find(key);
  if (it == entry.end()) return true;
  if (!it->is_boolean()) return false;
  *out = it->get<bool>();
  return true;
}

bool read_entry(const nlohmann::json& entry, SavedWindowState* s) {
  return entry.is_object() && read_int(entry, "width", &s->width) &&
         read_int(entry, "height", &s->height) && read_int(entry, "x", &s->x) &&
         read_int(entry, "y", &s->y) && read_int(entry, "prev_x", &s->prev_x) &&
         read_int(entry, "prev_y", &s->prev_y) && read_bool(entry, "maximized", &s->maximized) &&
         read_bool(entry, "visible", &s->visible) && read_bool(entry, "decorated", &s->decorated) &&
         read_bool(entry, "fullscreen", &s->fullscreen);
}

// Right and bottom edges lie outside: a monitor at x 0 with width 1920 covers 0 to 1919.
bool on_monitor(int64_t x, int64_t y, std::span<const MonitorRect> monitors) {
  for (const auto& m : monitors) {
    if (x >= m.x && x < int64_t{m.x} + m.width && y >= m.y && y < int64_t{m.y} + m.height) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_tracked_window(std::string_view label) {
  return label != "splash";
}

WindowStateFile parse_window_state(std::string_view text) {
  auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return {};
  WindowStateFile file;
  for (const auto& [label, entry] : doc.items()) {
    SavedWindowState state;
    // Read before the label is checked, so a malformed entry for an untracked window also empties
    // the result.
    if (!read_entry(entry, &state)) return {};
    if (is_tracked_window(label)) file[label] = state;
  }
  return file;
}

std::string serialize_window_state(const WindowStateFile& file) {
  auto doc = nlohmann::ordered_json::object();
  for (const auto& [label, s] : file) {
    if (!is_tracked_window(label)) continue;
    doc[label] = {{"width", s.width},
                  {"height", s.height},
                  {"x", s.x},
                  {"y", s.y},
                  {"prev_x", s.prev_x},
                  {"prev_y", s.prev_y},
                  {"maximized", s.maximized},
                  {"visible", s.visible},
                  {"decorated", s.decorated},
                  {"fullscreen", s.fullscreen}};
  }
  // The replace handler keeps a label with invalid UTF-8 from making dump throw.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

RestorePlan plan_restore(const SavedWindowState& saved, std::span<const MonitorRect> monitors) {
  RestorePlan plan;
  plan.decorated = saved.decorated;
  // Example: a window at (100, 80) is maximised and reported at (0, 0). prev then holds (100, 80),
  // which becomes the position to restore.
  int64_t left = saved.maximized ? saved.prev_x : saved.x;
  int64_t top = saved.maximized ? saved.prev_y : saved.y;
  int64_t right = int64_t{saved.x} + saved.width;
  int64_t bottom = int64_t{saved.y} + saved.height;
  // The corners of the saved rectangle decide whether the place is still on screen.
  if (on_monitor(saved.x, saved.y, monitors) || on_monitor(right, saved.y, monitors) ||
      on_monitor(saved.x, bottom, monitors) || on_monitor(right, bottom, monitors)) {
    plan.position = {{static_cast<int32_t>(left), static_cast<int32_t>(top)}};
  }
  plan.width = saved.width;
  plan.height = saved.height;
  plan.maximize = saved.maximized;
  plan.fullscreen = saved.fullscreen;
  return plan;
}

// A repeated report of the same position must leave prev alone, or a plain resize would overwrite
// it with the current place.
void note_window_moved(SavedWindowState& state, int32_t x, int32_t y) {
  if (state.x == x && state.y == y) return;
  state.prev_x = state.x;
  state.prev_y = state.y;
  state.x = x;
  state.y = y;
}

void take_window_state(SavedWindowState& state, const WindowSnapshot& now) {
  state.maximized = now.maximized;
  state.fullscreen = now.fullscreen;
  state.decorated = now.decorated;
  state.visible = now.visible;
  // The flags are already taken; returning here keeps the maximised extent from replacing the
  // stored normal size.
  if (now.maximized || now.minimized) return;
  if (now.width != 0 && now.height != 0) {
    state.width = now.width;
    state.height = now.height;
  }
  state.x = now.x;
  state.y = now.y;
}

}  // namespace sk
