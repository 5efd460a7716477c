#include "shell/web_views.h"

#include "shell/asset_scheme.h"
#include "shell/page_close.h"

#include <cstdio>

namespace sk {
namespace {

// Decides a navigation or new-window request on the spot and returns TRUE, which stops WebKit from
// applying its default. A request for a new window is ignored even when it names an application
// page, and a missing address counts as foreign.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses keep WebKit's handling
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // A view only ever shows the application's own pages; external links reach the system's
  // programs through the bridge's link handler, never through a navigation.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Connected swapped, so the user data arrives first and the signal's other arguments go unread.
// TRUE tells WebKit the menu has been dealt with, and none appears.
gboolean refuse(gpointer) {
  return TRUE;
}

// The page's alert and confirm go through the bridge's own dialogs; only the question before
// the page is left is answered here.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return answer_before_unload(view, dialog);
  }
  return TRUE;
}

// Has to run before the window is realized, because GTK uses the visual set below when it creates
// the underlying GDK window.
void apply_window_settings(GtkWindow* window, const WindowConfig& c) {
  gtk_window_set_title(window, c.title.c_str());
  gtk_window_set_default_size(window, c.width, c.height);
  gtk_window_set_resizable(window, c.resizable);
  gtk_window_set_decorated(window, c.decorated);
  gtk_window_set_keep_above(window, c.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, c.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, c.skip_taskbar);
  if (c.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (c.min_size) {
    GdkGeometry hints{};
    hints.min_width = c.min_size->first;
    hints.min_height = c.min_size->second;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (c.background) {
    // The window's own colour shows until the page has painted its first frame.
    char css[128];
    // Colour parts between 0 and 1 are cut to whole numbers, so 0.5 becomes 127 (0.5 * 255 =
    // 127.5).
    std::snprintf(css, sizeof css, "window { background-color: rgba(%d, %d, %d, %.3f); }",
                  static_cast<int>(c.background->red * 255),
                  static_cast<int>(c.background->green * 255),
                  static_cast<int>(c.background->blue * 255), c.background->alpha);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
  }
  if (c.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    // Null when the screen offers no visual with an alpha channel; the window then keeps its
    // default visual.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

WebKitSettings* view_settings(bool debug) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, debug);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, debug);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return settings;
}

// The web process frees a replaced listing's objects only when its collector runs, and an
// idle page may not run it at all: three reloads of a folder of 200,000 entries left twice the
// memory of one. WebKit's handler measures the process's own (anonymous, dirty) memory every
// poll; above the conservative mark it drops caches, above the strict mark it also collects
// and hands the freed pages back. A shown folder of that size (100 to 125 MB) stays below both
// marks, a reload's peak (250 MB and more) passes the strict one; the page at rest takes 30 MB.
constexpr unsigned kWebMemoryLimitMb = 512;
constexpr double kConservativeFraction = 0.3;  // 154 MB
constexpr double kStrictFraction = 0.375;      // 192 MB
// Each poll reads the process's memory map: about 10 ms with a large folder shown. Polls much
// further apart miss the short peak of a reload, after which the old listing stays unfreed.
constexpr double kPollSeconds = 2;

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kWebMemoryLimitMb);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeFraction);
  webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictFraction);
  webkit_memory_pressure_settings_set_poll_interval(settings, kPollSeconds);
  return settings;  // the kill threshold stays off: the page is never ended for its size
}

}  // namespace

WebKitWebContext* create_web_context(const AppContext& app, const WebContextOptions& options) {
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", options.data_dir.c_str(),
                                      "base-cache-directory", options.cache_dir.c_str(), nullptr);
  WebKitMemoryPressureSettings* memory = web_process_memory_settings();
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                      "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_automation_allowed(context, options.automation);
  register_asset_scheme(context, *app.assets);
  return context;
}

ShellWindow create_shell_window(const WindowConfig& config, WebKitWebContext* context,
                                const WindowOptions& options) {
  ShellWindow out;
  out.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_settings(out.window, config);
  if (options.icon) gtk_window_set_icon(out.window, options.icon);

  out.content = webkit_user_content_manager_new();
  WebKitSettings* settings = view_settings(options.debug);
  // The context, content manager and automation flag can be given at construction but not changed
  // later, hence g_object_new with properties. The automation flag also needs a context that
  // allows automation.
  out.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", out.content, "settings",
      settings, "is-controlled-by-automation", options.controlled_by_automation, nullptr));
  g_object_unref(settings);
  g_object_unref(out.content);  // the view keeps it

  // Opaque black unless transparent; a configured background replaces either, so a transparent
  // window with a background of alpha 1 gets an opaque view.
  GdkRGBA background{0, 0, 0, config.transparent ? 0.0 : 1.0};
  if (config.background) {
    background = {config.background->red, config.background->green, config.background->blue,
                  config.background->alpha};
  }
  webkit_web_view_set_background_color(out.view, &background);
  if (!config.resizable) {
    // A window that cannot be resized takes its content's size request as its size.
    gtk_widget_set_size_request(GTK_WIDGET(out.view), config.width, config.height);
  }
  g_signal_connect(out.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(out.view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  if (!options.debug) {
    g_signal_connect_swapped(out.view, "context-menu", G_CALLBACK(refuse), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(out.window), GTK_WIDGET(out.view));
  // Shows the view inside its still hidden window, so that showing the window later is enough to
  // reveal the page.
  gtk_widget_show(GTK_WIDGET(out.view));
  return out;
}

void load_page(WebKitWebView* view, const WindowConfig& config) {
  webkit_web_view_load_uri(view, page_uri(config).c_str());
}

GdkPixbuf* load_window_icon(const AssetTable& assets) {
  auto png = asset_get(assets, "/favicon.png");
  if (!png) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it hands out; this reference keeps the icon alive past the unref
    // below and passes to the caller.
    if (icon) g_object_ref(icon);
  } else {
    // A loader must be closed before its last reference goes, and a failed write skips the close
    // in the condition above.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace sk
