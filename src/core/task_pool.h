// TaskPool: a fixed set of worker threads that run posted closures in order of posting.
// It carries the commands that run as tasks and their blocking work. post() may be called
// from any thread. The destructor stops taking work, runs what is queued and joins the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

  std::mutex mu_;
  std::condition_variable wake_;  // signalled on post and on stop
  std::condition_variable idle_;  // signalled when a task finishes
  std::deque<std::function<void()>> queue_;  // guarded by mu_
  size_t running_ = 0;                        // guarded by mu_
  bool stopping_ = false;                     // guarded by mu_
  std::vector<std::thread> threads_;
};

}  // namespace sk
