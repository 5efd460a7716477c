// The script that the shell injects into the main view's top frame before the page runs: the
// bridge object window.__stagekeeper (invoke, service, listen, dispatch), the native alert and
// confirm, and the link-click handler that hands external links to the system's programs.
// The splash view gets none of it. Its text is web/src/bridge/bridge.js, built in as it stands.
#pragma once

namespace sk {

// The name of the message handler the bridge posts to.
inline constexpr const char* kBridgeHandler = "stagekeeper";

const char* bridge_script();

}  // namespace sk
