// EventSink of the GTK shell: an event from any thread reaches the main page as its name and
// its JSON payload, handed to the bridge as arguments of a function call (never spliced into
// script text). Events while the main view is gone or shows another origin are dropped.
#pragma once

#include <memory>

#include "core/host.h"
#include "shell/shell_windows.h"

namespace sk {

class PageEvents final : public EventSink {
 public:
  // `windows` must outlive every task this sink posts (the shell keeps it for the process).
  PageEvents(std::shared_ptr<MainThread> main_thread, ShellWindows* windows)
      : main_thread_(std::move(main_thread)), windows_(windows) {}

  void emit(const std::string& name, const std::string& payload_json) override;

 private:
  std::shared_ptr<MainThread> main_thread_;
  ShellWindows* windows_;
};

// Delivers one event to the main view now. Main thread only.
void deliver_page_event(ShellWindows& windows, const std::string& name,
                        const std::string& payload_json);

}  // namespace sk
