/*
 * Carries an event from the thread that raises it to the script of the main page. emit() posts a
 * task holding copies of the name and payload; on the main loop that task runs
 * deliver_page_event(), which looks up the view, checks its address and the texts, and starts an
 * asynchronous script call. The emitter gets no result back.
 */
#include "shell/page_events.h"

#include <webkit2/webkit2.h>

#include "core/debug_log.h"
#include "shell/context.h"

namespace sk {

void deliver_page_event(ShellWindows& windows, const std::string& name,
                        const std::string& payload_json) {
  WebKitWebView* view = windows.view("main");
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  // Checked at delivery, not in emit(), because the page can navigate while the task waits; the
  // address is null before anything is loaded.
  if (!uri || !is_app_uri(uri)) return;
  // Texts of a GVariant must be UTF-8; the back end writes only UTF-8 JSON.
  if (!g_utf8_validate(name.c_str(), -1, nullptr) ||
      !g_utf8_validate(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr)) {
    return;
  }
  static constexpr char kBody[] =
      "const bridge = window.__stagekeeper; if (bridge) bridge.dispatch(name, payload);";
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "name", "s", name.c_str());
  g_variant_dict_insert(&args, "payload", "s", payload_json.c_str());
  // The call takes over the floating GVariant from g_variant_dict_end(), so nothing is left to
  // unref here.
  webkit_web_view_call_async_javascript_function(
      view, kBody, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        // A page that went away meanwhile misses the event.
        if (error)
          debug_log([&] { return std::string("page event not delivered: ") + error->message; });
        g_clear_error(&error);
      },
      nullptr);
}

void PageEvents::emit(const std::string& name, const std::string& payload_json) {
  // Copying the pointer keeps `this` out of the task, which may run after this sink is gone.
  ShellWindows* windows = windows_;
  const bool posted = main_thread_->post(
      [windows, name, payload_json] { deliver_page_event(*windows, name, payload_json); });
  if (!posted)
    debug_log([&] { return "page event " + name + " dropped: the main loop has ended"; });
}

}  // namespace sk
