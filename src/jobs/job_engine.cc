#include "jobs/job_engine.h"

#include <chrono>
#include <exception>
#include <thread>

#include "core/debug_log.h"
#include "core/mutex.h"
#include "core/slash_path.h"
#include "core/thread_join.h"
#include "ftp/pool.h"
#include "jobs/exception_text.h"
#include "jobs/job_worker.h"

namespace sk {
namespace {

// Runs `body`, swallowing what it throws (the job goes on without it).
template <class Fn>
void guarded(Fn&& body) {
  try {
    body();
  } catch (...) {
    debug_log([] { return "job step abandoned: " + exception_text(); });
  }
}

void send_event(const AppHandle& app, const std::string& name, const std::string& payload) {
  if (!app.events) return;
  guarded([&] { app.events->emit(name, payload); });
}

void run_scan_step(JobContext& job, const ScanStep& scan) {
  std::string error;
  try {
    Status outcome = scan(job);
    if (!outcome.ok()) error = outcome.error();
  } catch (...) {
    error = exception_text();
  }
  if (!error.empty() && !job.control->is_cancelled()) job.progress.add_error(error);
  end_queue_scanning(job.queue);
  MutexLock hold(job.progress.lock);
  job.progress.value.scanning = false;
  job.progress.value.scanDir.clear();
}

// The workers have ended: the job's updates are taken out of its list, and its lock and the
// progress lock are free again before the history's fsync'd rewrite under history_lock. The
// errors of that rewrite reach the progress record once history_lock is released.
void record_history(JobContext& job) {
  std::vector<HistoryUpdate> items;
  {
    MutexLock hold(job.history.lock);
    items = std::move(job.history.items);
    job.history.items.clear();
  }
  std::vector<std::string> errors;
  try {
    record_sync_history(job.state.data_dir, *job.state.history_lock, job.site, items,
                        [&](const std::string& line) { errors.push_back(line); });
  } catch (...) {
    errors.push_back(sync_history_error(exception_text()));
  }
  for (std::string& line : errors) job.progress.add_error(std::move(line));
}

// Starts `count` threads running `body`; those that cannot be started are left out.
std::vector<std::thread> start_threads(unsigned count, const std::function<void()>& body) {
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.emplace_back([body] { guarded(body); });
    } catch (...) {
      debug_log([] { return "job thread not started: " + exception_text(); });
    }
  }
  return threads;
}

// Sets the done flag and wakes the ticker, so the job's final event need not wait for its
// next tick.
void stop_ticker(JobContext& job) {
  {
    MutexLock hold(job.ticker_lock);
    job.done = true;
  }
  job.ticker_wake.notify_all();
}

// The job's threads. Should the job thread leave early, they are stopped and joined here, so
// no thread outlives the values it borrows.
struct JobThreads {
  JobContext& job;
  std::vector<std::thread> ticker;
  std::vector<std::thread> workers;

  ~JobThreads() {
    if (workers.empty() && ticker.empty()) return;
    guarded([&] { end_queue_scanning(job.queue); });
    stop_ticker(job);
    join_all(workers);
    join_all(ticker);
  }
};

void run_job_body(JobContext& job, const ScanStep& scan) {
  JobThreads threads{job, {}, {}};
  threads.ticker = start_threads(1, [&] { progress_ticker(job); });
  threads.workers = start_threads(site_connection_limit(job.site), [&] { job_worker(job); });
  run_scan_step(job, scan);
  if (threads.workers.empty()) guarded([&] { job_worker(job); });  // no worker: work here
  join_all(threads.workers);
  record_history(job);
  stop_ticker(job);
  join_all(threads.ticker);
  {
    MutexLock hold(job.progress.lock);
    job.progress.value.current.clear();
    job.progress.value.state = final_job_state(job.progress.value, job.control->is_cancelled());
  }
  emit_job_event(job);
}

// The final event of a job whose thread could not be started.
void end_unstarted_job(const AppHandle& app, const Site& site, const std::string& title,
                       uint64_t id, const std::string& why) {
  JobProgress p;
  p.id = id;
  p.siteId = site.id;
  p.label = title;
  p.state = "error";
  p.scanning = false;
  p.errors.push_back(why);
  send_event(app, "job", job_progress_json(p));
}

// Runs the job on the calling thread; the caller takes it out of the registry after.
void run_job_steps(const AppHandle& app, const JobState& state, const Site& site,
                   const std::string& title, uint64_t id, std::shared_ptr<JobControl> control,
                   const ScanStep& scan) {
  guarded([&] {
    auto job = std::make_unique<JobContext>();
    job->app = app;
    job->state = state;
    job->site = site;
    job->control = control;
    {
      MutexLock hold(job->progress.lock);
      job->progress.value.id = id;
      job->progress.value.siteId = site.id;
      job->progress.value.label = title;
    }
    run_job_body(*job, scan);
  });
}

}  // namespace

uint64_t start_job(const AppHandle& app, const JobState& state, Site site, std::string title,
                   ScanStep scan) {
  JobRegistry& jobs = *state.jobs;
  const uint64_t id = jobs.next_id();
  auto control = std::make_shared<JobControl>();
  add_job(jobs, id, control);
  // The registry joins the thread, so the thread only borrows it: its copy of the state
  // leaves the registry out.
  JobState borrowed = state;
  borrowed.jobs.reset();
  try {
    std::thread thread([app, borrowed, &jobs, site, title, id, control, scan = std::move(scan)] {
      run_job_steps(app, borrowed, site, title, id, control, scan);
      remove_job(jobs, id);
    });
    keep_job_thread(jobs, id, std::move(thread));
  } catch (...) {
    end_unstarted_job(app, site, title, id, exception_text());
    remove_job(jobs, id);
  }
  return id;
}

void run_job(const AppHandle& app, const JobState& state, const Site& site,
             const std::string& title, uint64_t id, std::shared_ptr<JobControl> control,
             const ScanStep& scan) {
  run_job_steps(app, state, site, title, id, std::move(control), scan);
  remove_job(*state.jobs, id);
}

bool set_scan_dir(JobContext& job, const std::string& rel) {
  {
    MutexLock hold(job.progress.lock);
    job.progress.value.scanDir = "/" + rel;
  }
  return !job.control->is_cancelled();
}

void report_walk_gaps(JobContext& job, const std::vector<WalkGap>& gaps) {
  if (job.control->is_cancelled()) return;
  for (const WalkGap& gap : gaps) job.progress.add_folder_error(gap.text);
}

void emit_job_event(JobContext& job) {
  JobProgress snapshot = job.progress.snapshot();
  snapshot.bytes = job.control->byte_count.load();
  send_event(job.app, "job", job_progress_json(snapshot));
}

void progress_ticker(JobContext& job) {
  MutexLock hold(job.ticker_lock);
  while (!job.done) {
    hold.unlock();
    emit_job_event(job);
    hold.lock();
    const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickMillis);
    while (!job.done && job.ticker_wake.wait_until(job.ticker_lock, next)) {
    }
  }
}

std::string job_title(const std::string& label, const std::vector<std::string>& paths) {
  if (paths.size() == 1) {
    return label + ": " + last_piece(paths.front());
  }
  return label + ": " + std::to_string(paths.size()) + " Elemente";
}

std::string final_job_state(const JobProgress& p, bool cancelled) {
  if (cancelled) return "cancelled";
  if (p.failed > 0 || p.folderFailed) return "error";
  if (p.total == 0 && !p.errors.empty()) return "error";
  return "done";
}

}  // namespace sk
