// The web context and the windows of the application: one context whose data (local storage
// and the like) lives in a persistent folder shared by both views, with the application's
// scheme and a memory bound for its web processes, and one GTK window with its web view per
// window definition. Navigation away from the application's origin is refused in every view;
// WebKit's developer tools and context menu stay off unless `debug`. Main thread only.
#pragma once

#include <filesystem>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/context.h"

namespace sk {

struct WebContextOptions {
  std::filesystem::path data_dir;  // persistent web data
  std::filesystem::path cache_dir;
  bool automation = false;  // the context may be driven by WebDriver
};

// A new context (owned by the caller) with the asset scheme of `app` registered.
WebKitWebContext* create_web_context(const AppContext& app, const WebContextOptions& options);

struct ShellWindow {
  GtkWindow* window = nullptr;  // owned by GTK until destroyed
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;  // the view's; lives as long as the view
};

struct WindowOptions {
  bool controlled_by_automation = false;
  bool debug = false;
  GdkPixbuf* icon = nullptr;  // not owned; may be null
};

// Creates the window of `config`, hidden, with its page not yet loaded.
ShellWindow create_shell_window(const WindowConfig& config, WebKitWebContext* context,
                                const WindowOptions& options);

// Starts loading the page of `config` into `view`.
void load_page(WebKitWebView* view, const WindowConfig& config);

// The window icon from the embedded "/favicon.png"; null when it cannot be read.
GdkPixbuf* load_window_icon(const AssetTable& assets);

}  // namespace sk
