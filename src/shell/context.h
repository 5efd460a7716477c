// The application context: the fixed description of the application that the shell needs
// before it opens anything: identity, the two window definitions and the embedded page.
// Built once at start (on a thread of its own) and never changed; read from any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/assets.h"

namespace sk {

inline constexpr const char* kProductName = "Varnok StageKeeper";
inline constexpr const char* kAppScheme = "stagekeeper";
inline constexpr const char* kAppOrigin = "stagekeeper://app";

struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

// One window of the application, in device-independent pixels.
struct WindowConfig {
  std::string label;
  std::string page;  // "/" or "/splash.html", below kAppOrigin
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<std::pair<int, int>> min_size;
  std::optional<Rgba> background;  // painted before the page paints
  bool centered = false;
  bool resizable = true;
  bool decorated = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = false;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;   // "main", then "splash"
  const AssetTable* assets = nullptr;  // lives for the process
};

// The context around `assets`, which must outlive it.
AppContext generate_context(const AssetTable& assets);

// The page URI of a window: kAppOrigin followed by its page path.
std::string page_uri(const WindowConfig& window);

// Whether `uri` lies on the application's own origin.
bool is_app_uri(std::string_view uri);

}  // namespace sk
