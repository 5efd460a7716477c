// run_task: carries out one JobTask of a job: the network kinds through the job's retry
// routine on pooled transfer connections, the local kinds once. The answer is success or the
// text that becomes the task's error line. Job worker threads.
#pragma once

#include "core/result.h"
#include "jobs/job_context.h"
#include "jobs/job_task.h"

namespace sk {

Status run_task(JobContext& job, const JobTask& task);

// The body of Upload and UploadPath: each attempt first asks for the remote parent folders
// (each at most once per job, under the job's created-folders lock), then sends the file.
Status upload_with_retry(JobContext& job, const std::string& local_path,
                         const std::string& remote_rel);

}  // namespace sk
