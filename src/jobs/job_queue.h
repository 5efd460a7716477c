// JobQueue: a job's first-in first-out queue of tasks, the keys of every task accepted so far
// (a second task with the same target is dropped, also after the first has run) and the flag
// that the scan step is still queuing. The scan step offers tasks with enqueue_task; workers
// take them with next_task. Queue lock and progress lock are never held together.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/mutex.h"
#include "jobs/job_control.h"
#include "jobs/job_progress.h"
#include "jobs/job_task.h"

namespace sk {

struct JobQueue {
  Mutex lock;
  CondVar wake;  // idle workers wait here
  std::deque<JobTask> tasks SK_GUARDED_BY(lock);
  std::unordered_set<std::string> keys SK_GUARDED_BY(lock);  // kept until the job ends
  bool scanning SK_GUARDED_BY(lock) = true;
};

// Accepts `task` unless a task with its key was accepted before; an accepted task counts in
// `total`, turns the state to "running" and wakes one worker. True when accepted.
bool enqueue_task(ProgressRecord& progress, JobQueue& queue, JobTask task);

// Clears the queue's `scanning` flag and wakes every worker.
void end_queue_scanning(JobQueue& queue);

// The next task for a worker: none once the job is cancelled, or when the queue is empty and
// scanning has ended. While scanning goes on with an empty queue it waits, waking at least
// every 200 ms to look at the cancel flag.
std::optional<JobTask> next_task(JobQueue& queue, const JobControl& control);

// The next task when it is waiting already and is a download; none otherwise, and none once
// the job is cancelled. Never waits.
std::optional<JobTask> take_waiting_download(JobQueue& queue, const JobControl& control);

}  // namespace sk
