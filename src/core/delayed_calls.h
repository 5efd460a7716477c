// DelayedCalls: closures run once a delay has passed, each on a thread of its own that this
// owner keeps and joins. stop() ends every wait at once (a call not yet due is dropped) and
// joins the threads; the destructor stops. Any thread, except a call itself: a call must not
// own the DelayedCalls that runs it, or stop() would wait for itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/mutex.h"

namespace sk {

class DelayedCalls {
 public:
  DelayedCalls() = default;
  ~DelayedCalls();
  DelayedCalls(const DelayedCalls&) = delete;
  DelayedCalls& operator=(const DelayedCalls&) = delete;

  // Runs `call` on a new thread once `delay` has passed, unless stop() comes first; after
  // stop() nothing is started. Threads of earlier calls that have ended are joined first. A
  // thread that cannot be started throws std::system_error, as std::thread does.
  void after(std::chrono::nanoseconds delay, std::function<void()> call);

  // Wakes every waiting thread, which then returns without its call, and joins them all (a
  // call under way is waited for). Later after() calls start nothing.
  void stop();

 private:
  void wait_then_call(uint64_t id, std::chrono::steady_clock::time_point due,
                      const std::function<void()>& call);

  Mutex mu_;
  CondVar wake_;  // notified by stop()
  bool stopping_ SK_GUARDED_BY(mu_) = false;
  uint64_t next_id_ SK_GUARDED_BY(mu_) = 0;
  std::map<uint64_t, std::thread> threads_ SK_GUARDED_BY(mu_);
  std::set<uint64_t> ended_ SK_GUARDED_BY(mu_);  // ids of threads done with their work
};

}  // namespace sk
