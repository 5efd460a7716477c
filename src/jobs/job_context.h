// JobContext: everything one job's threads share while it runs: copies of the application
// handle, the state and the site, the JobControl it shares with the registry, and the values
// the job owns (progress, queue, created remote folders, history list, done flag). Made by
// run_job on the job's thread, which joins every thread that borrows it before it goes.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "core/mutex.h"
#include "jobs/job_control.h"
#include "jobs/job_progress.h"
#include "jobs/job_queue.h"
#include "jobs/job_state.h"
#include "sites/site.h"
#include "sync/sync_history.h"

namespace sk {

// The full remote paths of the folders a create-folder request was sent for in this job.
struct CreatedFolders {
  Mutex lock;  // held across the requests of make_remote_dirs
  std::set<std::string> paths SK_GUARDED_BY(lock);
};

// What the workers report for the sync history, in the order they report it.
struct HistoryList {
  Mutex lock;
  std::vector<HistoryUpdate> items SK_GUARDED_BY(lock);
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
  Mutex ticker_lock;  // with ticker_wake: the ticker's wait, which a set done ends
  bool done SK_GUARDED_BY(ticker_lock) = false;  // stops the progress ticker
  CondVar ticker_wake;
};

}  // namespace sk
