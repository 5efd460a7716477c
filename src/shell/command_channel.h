// The command channel of the main view: the bridge script and the message handler that takes
// the page's messages to invoke_handler (commands), to the password copy (password_clipboard.h)
// or to the other shell services. A message is accepted only while the main view shows the
// application's own origin; every message gets exactly one answer, on the main thread.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "app/backend_state.h"
#include "core/app_handle.h"
#include "shell/shell_services.h"
#include "shell/shell_windows.h"

namespace sk {

// What the channel needs; lives as long as the main view's content manager (the process).
struct ChannelTarget {
  AppHandle app;
  ShellWindows* windows = nullptr;  // finds the main view
  ShellServices* services = nullptr;
  std::function<const BackendState*()> state;  // null until the setup hook has run
};

// Installs the bridge script and the message handler into the main view's `manager`.
void attach_command_channel(WebKitUserContentManager* manager, ChannelTarget* target);

}  // namespace sk
