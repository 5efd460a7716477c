// TaskPool: a fixed set of worker threads that run posted closures in order of posting.
// It carries the commands that run as tasks and their blocking work. post() may be called
// from any thread. shutdown() and the destructor stop taking work, run what is queued and join
// the workers; the host calls shutdown() at its end, so the workers never outlive what their
// tasks borrow, and the destructor (possibly run by a task's last handle) has nothing to join.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "core/mutex.h"

namespace sk {

class TaskPool {
 public:
  explicit TaskPool(size_t threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);

  // Blocks until the queue is empty and no task runs.
  void wait_idle();

  // Runs what is queued, then joins the workers; later posts are never run. Call from a
  // thread that is not one of the workers. A second call does nothing.
  void shutdown();

 private:
  void work();

  Mutex mu_;
  CondVar wake_;  // signalled on post and on stop
  CondVar idle_;  // signalled when a task finishes
  std::deque<std::function<void()>> queue_ SK_GUARDED_BY(mu_);
  size_t running_ SK_GUARDED_BY(mu_) = 0;
  bool stopping_ SK_GUARDED_BY(mu_) = false;
  std::vector<std::thread> threads_;  // joined by shutdown()
};

}  // namespace sk
