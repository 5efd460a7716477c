/*
 * Runs each delayed call on a thread of its own that sleeps until the call is due or stop wakes
 * it. A thread cannot join itself, so it leaves its id in ended_, and a later call of after or
 * stop joins it.
 */
#include "core/delayed_calls.h"

#include <vector>

#include "core/thread_join.h"

namespace sk {

DelayedCalls::~DelayedCalls() {
  stop();
}

void DelayedCalls::after(std::chrono::nanoseconds delay, std::function<void()> call) {
  const auto due = std::chrono::steady_clock::now() + delay;
  std::vector<std::thread> ended;
  {
    MutexLock hold(mu_);
    if (stopping_) return;
    for (uint64_t id : ended_) {
      auto it = threads_.find(id);
      if (it == threads_.end()) continue;
      ended.push_back(std::move(it->second));
      threads_.erase(it);
    }
    ended_.clear();
    const uint64_t id = ++next_id_;
    // Started under the lock, so the thread's end cannot be recorded before its entry exists.
    threads_.emplace(id, std::thread([this, id, due, call = std::move(call)] {
                       wait_then_call(id, due, call);
                     }));
  }
  join_all(ended);
}

void DelayedCalls::stop() {
  std::vector<std::thread> threads;
  {
    MutexLock hold(mu_);
    stopping_ = true;
    for (auto& [id, thread] : threads_) threads.push_back(std::move(thread));
    threads_.clear();
    ended_.clear();
  }
  wake_.notify_all();
  // Joined without the lock, because a woken thread needs mu_ to see stopping_ and finish.
  join_all(threads);
}

void DelayedCalls::wait_then_call(uint64_t id, std::chrono::steady_clock::time_point due,
                                  const std::function<void()>& call) {
  MutexLock hold(mu_);
  while (!stopping_ && wake_.wait_until(mu_, due)) {
  }
  // Stopping drops calls that are still waiting; one already running is waited for by the join.
  if (!stopping_) {
    // Released during the call, so other threads can add calls or stop meanwhile.
    hold.unlock();
    call();
    hold.lock();
  }
  ended_.insert(id);
}

}  // namespace sk
