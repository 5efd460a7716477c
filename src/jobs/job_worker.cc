/*
 * Runs a worker's loop: get a task, show it as current, run it outside the locks taken here, book
 * the outcome, then announce a success. The slot `next` lives across rounds, so a running download
 * can leave the following one there with its command already sent. Progress and history have
 * separate locks, which this code holds only for short updates and never together.
 */
#include "jobs/job_worker.h"

#include <algorithm>
#include <exception>

#include "core/debug_log.h"
#include "core/json_writer.h"
#include "core/mutex.h"
#include "core/name_bytes.h"
#include "jobs/exception_text.h"
#include "jobs/task_runner.h"

namespace sk {
namespace {

// run_task, with anything it throws turned into the task's error text.
Result<TaskDone> run_task_caught(JobContext& job, const JobTask& task, const DownloadChain& chain) {
  // An exception that left a thread's function would end the process. The text is fetched inside
  // the handler, while the exception is still the current one.
  try {
    return run_task(job, task, chain);
  } catch (...) {
    return fail(exception_text());
  }
}

void begin_task(JobContext& job, const JobTask& task) {
  MutexLock hold(job.progress.lock);
  job.progress.value.current.push_back(task.target);
}

void end_task(JobContext& job, const JobTask& task, const Result<TaskDone>& outcome) {
  MutexLock hold(job.progress.lock);
  JobProgress& p = job.progress.value;
  // Erases one match only: a local and a remote task can run at once with the same target text,
  // and the other's entry must stay.
  auto it = std::find(p.current.begin(), p.current.end(), task.target);
  if (it != p.current.end()) p.current.erase(it);
  if (outcome.ok()) {
    // A task that succeeds after a cancel still counts as done; one that fails then is counted
    // nowhere.
    ++p.done;
  } else if (!job.control->is_cancelled()) {
    ++p.failed;
    p.errors.push_back(task.target + ": " + outcome.error());
  }
}

void announce_success(JobContext& job, const JobTask& task, const TaskDone& done) {
  if (job.app.events) {
    try {
      job.app.events->emit("fs-changed",
                           fs_changed_json(job.site.id, target_side(task), target_dir(task)));
    } catch (...) {
      debug_log("fs-changed event not sent");  // the job goes on without it
    }
  }
  if (auto update = history_update_of(task, done.stamp)) {
    MutexLock hold(job.history.lock);
    job.history.items.push_back(std::move(*update));
  }
}

}  // namespace

std::string fs_changed_json(const std::string& site_id, const std::string& side,
                            const std::string& dir) {
  JsonWriter w;
  w.begin_object()
      .member("siteId", site_id)
      .member("side", side)
      .member("dir", name_to_json(dir))
      .end_object();
  return w.take();
}

// A download the worker took early goes first: its transfer may be waiting on a connection.
void job_worker(JobContext& job) {
  std::optional<ClaimedDownload> next;
  for (;;) {
    // Made anew each round, so a command sent ahead serves only the task it was sent for.
    DownloadChain chain{{}, &next};
    std::optional<JobTask> task;
    if (next) {
      // This path bypasses next_task, which is given the control, so it checks for a cancel
      // itself.
      if (job.control->is_cancelled()) return;
      task = std::move(next->task);
      chain.ahead_command = std::move(next->command);
      // Moving the task out leaves the optional engaged; without the reset the next round would
      // run the emptied task again.
      next.reset();
    } else {
      task = next_task(job.queue, *job.control);
    }
    if (!task) return;
    begin_task(job, *task);
    Result<TaskDone> outcome = run_task_caught(job, *task, chain);
    end_task(job, *task, outcome);
    if (outcome.ok()) announce_success(job, *task, *outcome);
  }
}

}  // namespace sk
