// TaskPool: a fixed set of worker threads that run posted closures in order of posting.
// It carries the commands that run as tasks and their blocking work. post() may be called
// from any thread. The destructor stops taking work, runs what is queued and joins the workers.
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

 private:
  void work();

  Mutex mu_;
  CondVar wake_;  // signalled on post and on stop
  CondVar idle_;  // signalled when a task finishes
  std::deque<std::function<void()>> queue_ SK_GUARDED_BY(mu_);
  size_t running_ SK_GUARDED_BY(mu_) = 0;
  bool stopping_ SK_GUARDED_BY(mu_) = false;
  std::vector<std::thread> threads_;
};

}  // namespace sk
