// Files dropped from the system onto the main view: the shell takes the drag away from the
// web view (so a drop never navigates it) and reports it to the page as the event
// "shell:drag" with {type: "enter"|"over"|"drop"|"leave", paths, position: {x, y}} in the
// view's CSS pixels. Drags that start in the page stay the web view's own. The splash
// view refuses dropped files. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "shell/shell_windows.h"

namespace sk {

inline constexpr const char* kDragEvent = "shell:drag";

// The local paths of a "text/uri-list" (file: URIs only; comments and other schemes skipped).
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

// The payload of one drag event as compact JSON.
std::string drag_event_payload(std::string_view type, const std::vector<std::string>& paths, int x,
                               int y);

// Reports drags over `view` to the page; `windows` must outlive the view.
void attach_drag_drop(WebKitWebView* view, ShellWindows* windows);

// Makes `view` refuse every drop.
void refuse_drops(WebKitWebView* view);

}  // namespace sk
