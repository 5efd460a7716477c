// The two seams between the back end and whatever hosts it (the GTK shell, the headless
// host, a unit test's recorder). Implementations must be callable from any thread.
#pragma once

#include <functional>
#include <string>

namespace sk {

// Runs closures on the host's main thread, in order of posting.
class MainThread {
 public:
  virtual ~MainThread() = default;
  // Returns false when the main loop is gone; the task is then dropped.
  virtual bool post(std::function<void()> task) = 0;
};

// Delivers an event to the page. `payload_json` is one compact JSON value.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& name, const std::string& payload_json) = 0;
};

}  // namespace sk
