// MainThread over GLib's default main context: every closure goes onto the GTK thread by
// g_idle_add_full with a destroy notify, in order of posting. post() may be called from any
// thread; after stop() (the event loop has ended) it drops the task and answers false.
#pragma once

#include <atomic>

#include "core/host.h"

namespace sk {

class GlibMainThread final : public MainThread {
 public:
  GlibMainThread() = default;
  GlibMainThread(const GlibMainThread&) = delete;
  GlibMainThread& operator=(const GlibMainThread&) = delete;

  bool post(std::function<void()> task) override;
  void stop() { stopped_ = true; }

 private:
  std::atomic<bool> stopped_{false};
};

// Whether the calling thread is the GTK thread (it owns GLib's default main context).
bool on_main_thread();

}  // namespace sk
