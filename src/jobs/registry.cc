/*
 * Tracks jobs by id under one lock, with controls in `running` and threads in `threads`. A job
 * counts as ended once remove_job erases its id; its thread stays behind until a later
 * keep_job_thread, stop_all_jobs or the destructor takes it out. Threads are joined after the lock
 * is released, since one still inside remove_job needs that lock to finish.
 */
#include "jobs/registry.h"

#include <vector>

#include "core/thread_join.h"
#include "jobs/job_control.h"

namespace sk {
namespace {

// The threads of the jobs that have left `running`, taken out of the registry.
std::vector<std::thread> take_ended_threads(JobRegistry& jobs) SK_REQUIRES(jobs.lock) {
  std::vector<std::thread> ended;
  for (auto it = jobs.threads.begin(); it != jobs.threads.end();) {
    if (jobs.running.contains(it->first)) {
      ++it;
      continue;
    }
    ended.push_back(std::move(it->second));
    it = jobs.threads.erase(it);
  }
  return ended;
}

}  // namespace

JobRegistry::~JobRegistry() {
  cancel_all_jobs(*this);
  std::vector<std::thread> all;
  {
    MutexLock hold(lock);
    for (auto& [id, thread] : threads) all.push_back(std::move(thread));
    threads.clear();
  }
  join_all(all);  // each job sees its cancel within its 200 ms polls
}

void add_job(JobRegistry& jobs, uint64_t id, std::shared_ptr<JobControl> control) {
  MutexLock hold(jobs.lock);
  jobs.running.emplace(id, std::move(control));
}

void keep_job_thread(JobRegistry& jobs, uint64_t id, std::thread thread) {
  std::vector<std::thread> ended;
  {
    MutexLock hold(jobs.lock);
    // Collected before the new thread goes in, so a job that has already ended is not joined by
    // this same call.
    ended = take_ended_threads(jobs);
    jobs.threads.emplace(id, std::move(thread));
  }
  join_all(ended);
}

void remove_job(JobRegistry& jobs, uint64_t id) {
  {
    MutexLock hold(jobs.lock);
    jobs.running.erase(id);
  }
  // Wakes stop_all_jobs, which waits for `running` to empty.
  jobs.ended.notify_all();
}

void cancel_job(JobRegistry& jobs, uint64_t id) {
  MutexLock hold(jobs.lock);
  auto it = jobs.running.find(id);
  if (it != jobs.running.end()) it->second->cancelled = true;
}

void cancel_all_jobs(JobRegistry& jobs) {
  MutexLock hold(jobs.lock);
  for (auto& [id, control] : jobs.running) control->cancelled = true;
}

bool stop_all_jobs(JobRegistry& jobs, std::chrono::milliseconds bound) {
  cancel_all_jobs(jobs);
  // One fixed deadline for the whole wait, so jobs ending one by one do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::vector<std::thread> ended;
  bool all_ended = false;
  {
    MutexLock hold(jobs.lock);
    while (!jobs.running.empty() && jobs.ended.wait_until(jobs.lock, deadline)) {
    }
    all_ended = jobs.running.empty();
    ended = take_ended_threads(jobs);
  }
  // Threads of jobs still running at the deadline are left in the registry and not waited for
  // here.
  join_all(ended);
  return all_ended;
}

}  // namespace sk
