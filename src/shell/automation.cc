#include "shell/automation.h"

namespace sk {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the existing main view; the application never opens another one.
  return static_cast<ShellWindows*>(data)->view("main");
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "stagekeeper");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void enable_automation(WebKitWebContext* context, ShellWindows* windows) {
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), windows);
}

}  // namespace sk
