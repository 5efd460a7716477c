// JobContext: everything one job's threads share while it runs: copies of the application
// handle, the state and the site, the JobControl it shares with the registry, and the values
// the job owns (progress, queue, created remote folders, history list, done flag). Made by
// run_job on the job's thread, which joins every thread that borrows it before it goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "jobs/job_control.h"
#include "jobs/job_progress.h"
#include "jobs/job_queue.h"
#include "jobs/job_state.h"
#include "jobs/sync_history.h"
#include "sites/site.h"

namespace sk {

// The full remote paths of the folders a create-folder request was sent for in this job.
struct CreatedFolders {
  std::mutex lock;  // held across the requests of make_remote_dirs
  std::set<std::string> paths;
};

// What the workers report for the sync history, in the order they report it.
struct HistoryList {
  std::mutex lock;
  std::vector<HistoryUpdate> items;
};

struct JobContext {
  AppHandle app;
  JobState state;
  Site site;
  std::shared_ptr<JobControl> control;
  ProgressRecord progress;
  JobQueue queue;
  CreatedFolders created;
  HistoryList history;
  std::atomic<bool> done{false};  // stops the progress ticker
  std::mutex ticker_lock;         // with ticker_wake: the ticker's wait, which a set done ends
  std::condition_variable ticker_wake;
};

}  // namespace sk
