/*
 * Builds the fixed description of the application and decides which URIs belong to it. The page
 * paths set here are joined to the origin by page_uri, and is_app_uri recognises the results.
 */
#include "shell/context.h"

namespace sk {
namespace {

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.page = "/";  // the page framework routes by path: the root is the page's one route
  w.title = kProductName;
  w.width = 1500;
  w.height = 920;
  w.min_size = {{1000, 600}};
  // The channels are scaled from bytes to the range 0 to 1: 0x1e is 30, so red is about 0.118.
  w.background = Rgba{0x1e / 255.0, 0x1f / 255.0, 0x22 / 255.0, 1};
  return w;
}

WindowConfig splash_window() {
  WindowConfig w;
  w.label = "splash";
  w.page = "/splash.html";
  w.title = kProductName;
  w.width = 520;
  w.height = 400;
  w.centered = true;
  w.resizable = false;
  w.decorated = false;
  w.transparent = true;
  w.always_on_top = true;
  w.skip_taskbar = true;
  return w;
}

}  // namespace

AppContext generate_context(const AssetTable& assets) {
  AppContext context;
  context.product_name = kProductName;
  context.version = STAGEKEEPER_VERSION;
  context.identifier = STAGEKEEPER_IDENTIFIER;
  context.windows = {main_window(), splash_window()};
  context.assets = &assets;
  return context;
}

std::string page_uri(const WindowConfig& window) {
  return std::string(kAppOrigin) + window.page;
}

bool is_app_uri(std::string_view uri) {
  std::string_view origin = kAppOrigin;
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

}  // namespace sk
