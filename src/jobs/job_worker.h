// job_worker: the body of one worker thread of a job. It takes tasks from the job's queue one
// at a time, shows each in `current`, carries it out, counts it (a failure also as a line
// "{target}: {text}", unless the job was cancelled), and after a success announces the changed
// folder with "fs-changed" and hands the job the task's sync-history report, which carries
// the local file's stamp from the moment of its transfer. Nothing a task
// throws leaves the worker: it counts as that task's failure.
#pragma once

#include "jobs/job_context.h"

namespace sk {

// Returns when the job is cancelled, or when the queue is empty after the scan has ended.
void job_worker(JobContext& job);

// The payload of "fs-changed": {"siteId":…,"side":…,"dir":…}.
std::string fs_changed_json(const std::string& site_id, const std::string& side,
                            const std::string& dir);

}  // namespace sk
