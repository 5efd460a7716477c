// The job engine: starting a job (id, registry entry, its own thread), run_job with its
// progress ticker, workers and scan step, the "job" event and the title of a job (the cancels
// are in jobs/registry.h). Start runs on the main thread and returns at once; run_job runs on
// the job's own thread. No thread of a job ends the process: what a scan step, worker or ticker
// throws is caught, and the job still ends, sends its final event and leaves the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "core/result.h"
#include "ftp/remote_walk.h"
#include "jobs/job_context.h"
#include "jobs/job_state.h"
#include "sites/site.h"

namespace sk {

// A kind of job's scan step: queues its tasks with enqueue_task; an error text goes to
// `errors` unless the job was cancelled.
using ScanStep = std::function<Status(JobContext& job)>;

inline constexpr int kTickMillis = 250;

// Takes the next id, registers a fresh JobControl and runs the job on a thread of its own,
// which the registry keeps and joins (jobs/registry.h). Answers the id.
uint64_t start_job(const AppHandle& app, const JobState& state, Site site, std::string title,
                   ScanStep scan);

// Runs a whole job on the calling thread and removes it from the registry at the end.
void run_job(const AppHandle& app, const JobState& state, const Site& site,
             const std::string& title, uint64_t id, std::shared_ptr<JobControl> control,
             const ScanStep& scan);

// Shows "/{rel}" as the folder being scanned; false once the job is cancelled.
bool set_scan_dir(JobContext& job, const std::string& rel);

// Names each gap of a walk in the job's errors, unless the job was cancelled; the job then
// ends as an error.
void report_walk_gaps(JobContext& job, const std::vector<WalkGap>& gaps);

// Sends one snapshot of the progress, with the current byte count, as the event "job".
void emit_job_event(JobContext& job);

// The ticker thread's body: a snapshot at once and every 250 ms until the done flag is set
// (under ticker_lock, with ticker_wake notified, the wait ends at once).
void progress_ticker(JobContext& job);

// "{label}: {last component}" for one path, else "{label}: {n} Elemente".
std::string job_title(const std::string& label, const std::vector<std::string>& paths);

// The end state after the workers have ended: "cancelled", "error" (a failed task or folder,
// or errors in a job with no task) or "done".
std::string final_job_state(const JobProgress& progress, bool cancelled);

}  // namespace sk
