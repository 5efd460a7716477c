/*
 * Runs closures on worker threads that share one queue under mu_. post() adds a task and wakes one
 * worker; work() leaves its loop only when stopping_ is set and the queue is empty.
 */
#include "core/task_pool.h"

#include "core/mutex.h"
#include "core/thread_join.h"

namespace sk {

TaskPool::TaskPool(size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
  shutdown();
}

void TaskPool::shutdown() {
  {
    MutexLock lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  join_all(threads_);
}

void TaskPool::post(std::function<void()> task) {
  {
    MutexLock lock(mu_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::wait_idle() {
  MutexLock lock(mu_);
  while (!queue_.empty() || running_ != 0) idle_.wait(mu_);
}

void TaskPool::work() {
  MutexLock lock(mu_);
  for (;;) {
    while (!stopping_ && queue_.empty()) wake_.wait(mu_);
    if (queue_.empty()) return;  // stopping and drained
    auto task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task();
    // Destroyed unlocked but still counted as running, so what the task captured is released
    // before wait_idle() can return, and its destructors may call post().
    task = nullptr;
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace sk
