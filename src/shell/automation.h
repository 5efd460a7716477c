// WebDriver support, only in a start with --automation: WebKit's automation sessions drive
// the main view (WebKitWebDriver connects to the inspector server that WEBKIT_INSPECTOR_SERVER
// names). Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell_windows.h"

namespace sk {

// Hands the main view to every automation session that asks for a browsing context.
// `windows` must outlive `context`.
void enable_automation(WebKitWebContext* context, ShellWindows* windows);

}  // namespace sk
