// JobRegistry: the running jobs of the process, by id, and the thread of each job until it is
// joined. Ids come from an atomic counter and are never reused: the first job has id 1. The
// maps are guarded by `lock`, never held across I/O or a join. A job's thread must not own
// the registry (it borrows it): the registry's destructor cancels every job and joins every
// thread, so it outlives them all. Any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>

#include "core/mutex.h"

namespace sk {

struct JobControl;  // a job's shared cancel flag and byte count; see jobs/job_control.h

struct JobRegistry {
  JobRegistry() = default;
  ~JobRegistry();
  JobRegistry(const JobRegistry&) = delete;
  JobRegistry& operator=(const JobRegistry&) = delete;

  std::atomic<uint64_t> counter{0};
  Mutex lock;
  std::map<uint64_t, std::shared_ptr<JobControl>> running SK_GUARDED_BY(lock);
  // Started threads not yet joined; a thread whose id has left `running` has done its work.
  std::map<uint64_t, std::thread> threads SK_GUARDED_BY(lock);
  CondVar ended;  // notified each time a job leaves `running`

  uint64_t next_id() { return counter.fetch_add(1) + 1; }
};

// Enters a job into `running`.
void add_job(JobRegistry& jobs, uint64_t id, std::shared_ptr<JobControl> control);

// Takes the thread of job `id` into the registry, and joins the threads of jobs that ended
// before (their work is done; they only return).
void keep_job_thread(JobRegistry& jobs, uint64_t id, std::thread thread);

// Takes job `id` out of `running`; its thread stays until it is joined. Called last by the
// job's own thread.
void remove_job(JobRegistry& jobs, uint64_t id);

// Set the cancel flag of the job `id` (nothing when it is not running) or of every job.
void cancel_job(JobRegistry& jobs, uint64_t id);
void cancel_all_jobs(JobRegistry& jobs);

// For the end of the process: cancels every job, waits up to `bound` for all of them to end
// and joins the threads of those that did. True when no job is left running.
bool stop_all_jobs(JobRegistry& jobs, std::chrono::milliseconds bound);

}  // namespace sk
