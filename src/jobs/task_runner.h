// run_task: carries out one JobTask of a job: the network kinds through the job's retry
// routine on pooled transfer connections, the local kinds once. The answer is what the task
// left for the sync history, or the text that becomes the task's error line. Once the job is
// cancelled no task changes a file: the cancel flag is read before a task starts and again
// right before each command that changes a file on the server. Job worker threads.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "jobs/job_context.h"
#include "jobs/job_task.h"
#include "sync/file_stamp.h"

namespace sk {

// What a task that succeeded leaves: for an upload or a download, the local file's stamp as
// the transfer left it; none for other kinds and for an upload whose file changed while it
// was sent.
struct TaskDone {
  std::optional<FileStamp> stamp;
};

// A download a worker took from the queue while the one before it finished, and the transfer
// command that may have gone out ahead for it on that one's connection.
struct ClaimedDownload {
  JobTask task;
  std::string command;
};

// How a worker's downloads follow each other on one connection: the command that may have gone
// out ahead for this task (its connection is preferred at checkout), and where a download
// leaves the next one it takes from the queue once its data has ended; null: none is taken.
struct DownloadChain {
  std::string ahead_command;
  std::optional<ClaimedDownload>* next = nullptr;
};

Result<TaskDone> run_task(JobContext& job, const JobTask& task, const DownloadChain& chain = {});

// The body of Upload and UploadPath: each attempt first asks for the remote parent folders
// (each at most once per job, under the job's created-folders lock), then sends the file: for
// Upload the site file found beneath the site folder (one behind a link that leads out fails
// at once, before any connection), for UploadPath the path as given.
Result<TaskDone> upload_with_retry(JobContext& job, const JobTask& task);

}  // namespace sk
