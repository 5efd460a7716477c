// AppHandle: what a command may ask of the application that hosts the back end: its main
// thread, its event channel to the page, its windows, its task pool and its version.
// A value with shared parts; copies may travel to any thread.
#pragma once

#include <memory>
#include <string>

#include "core/host.h"
#include "core/task_pool.h"

namespace sk {

// Window operations by label. Call only on the main thread. Each answers false when the
// window does not exist or the request failed.
class Windows {
 public:
  virtual ~Windows() = default;
  virtual bool center(const std::string& label) = 0;
  virtual bool show(const std::string& label) = 0;
  virtual bool focus(const std::string& label) = 0;
  virtual bool close(const std::string& label) = 0;
};

class SplashStart;  // see app/splash.h

struct AppHandle {
  std::shared_ptr<MainThread> main_thread;
  std::shared_ptr<EventSink> events;
  std::shared_ptr<Windows> windows;
  std::shared_ptr<TaskPool> tasks;  // runs the commands that run as tasks and their blocking work
  std::shared_ptr<SplashStart> splash_start;  // the instant the splash window was shown
  std::string version = STAGEKEEPER_VERSION;
};

}  // namespace sk
