#include "jobs/job_queue.h"

#include "core/mutex.h"

#include <chrono>
#include <utility>

namespace sk {

constexpr std::chrono::milliseconds kIdleWake{200};

bool enqueue_task(ProgressRecord& progress, JobQueue& queue, JobTask task) {
  {
    MutexLock hold(queue.lock);
    if (!queue.keys.insert(queue_key(task)).second) return false;
    queue.tasks.push_back(std::move(task));
  }
  {
    MutexLock hold(progress.lock);
    ++progress.value.total;
    progress.value.state = "running";
  }
  queue.wake.notify_one();
  return true;
}

void end_queue_scanning(JobQueue& queue) {
  {
    MutexLock hold(queue.lock);
    queue.scanning = false;
  }
  queue.wake.notify_all();
}

std::optional<JobTask> next_task(JobQueue& queue, const JobControl& control) {
  MutexLock hold(queue.lock);
  for (;;) {
    if (control.is_cancelled()) return std::nullopt;
    if (!queue.tasks.empty()) {
      JobTask task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
      return task;
    }
    // Tested after the deque, so tasks still queued when the scan ends are handed out first.
    if (!queue.scanning) return std::nullopt;
    // A wake by notice or by timeout goes back to the cancel test.
    queue.wake.wait_for(queue.lock, kIdleWake);
  }
}

std::optional<JobTask> take_waiting_download(JobQueue& queue, const JobControl& control) {
  MutexLock hold(queue.lock);
  if (control.is_cancelled() || queue.tasks.empty() ||
      queue.tasks.front().kind != JobTask::Kind::Download)
    return std::nullopt;
  JobTask task = std::move(queue.tasks.front());
  queue.tasks.pop_front();
  return task;
}

}  // namespace sk
