#include "jobs/sync_apply.h"

#include <unordered_set>
#include <utility>

#include "core/mutex.h"
#include "ftp/site_walk.h"
#include "jobs/common_parent.h"
#include "jobs/job_queue.h"

namespace sk {
namespace {

void queue_deletes_and_uploads(JobContext& job, const SyncRequest& request) {
  for (const SyncDelete& d : request.deletes) {
    enqueue_task(
        job.progress, job.queue,
        d.local() ? delete_local_task(d.rel, d.forget) : delete_remote_task(d.rel, d.forget));
  }
  for (const std::string& rel : request.uploads) {
    enqueue_task(job.progress, job.queue, upload_task(rel, rel));
  }
}

// Counts the requested downloads that lie below a folder the walk could not read as failed.
void count_unreached(JobContext& job, const std::unordered_set<std::string>& wanted,
                     const std::vector<WalkGap>& gaps) {
  if (gaps.empty() || job.control->is_cancelled()) return;
  const GapSet blind(gaps);
  uint64_t unreached = 0;
  for (const std::string& rel : wanted) unreached += blind.holds(rel) ? 1 : 0;
  MutexLock hold(job.progress.lock);
  job.progress.value.failed += unreached;
}

// One walk from the common parent of the downloads, queuing the requested files as found;
// the folders it cannot read are named in the job's errors.
Status queue_downloads(JobContext& job, const std::vector<std::string>& downloads) {
  const std::unordered_set<std::string> wanted(downloads.begin(), downloads.end());
  const std::string root = common_parent_dir(downloads);
  auto walked = scan_site_tree(
      *job.state.pools, *job.state.secrets, job.site, root,
      [&](const std::string& dir) { return set_scan_dir(job, dir); },
      [&](const std::string& rel, const FileEntry& entry) {
        if (wanted.contains(rel))
          enqueue_task(job.progress, job.queue, download_task(rel, rel, entry));
      },
      &job.control->cancelled);
  if (!walked) return std::move(walked).take_error();
  report_walk_gaps(job, walked->gaps);
  count_unreached(job, wanted, walked->gaps);
  return {};
}

}  // namespace

std::string sync_job_title(const SyncRequest& request) {
  std::string title = "Synchronisieren: " + std::to_string(request.uploads.size()) + " ↑ · " +
                      std::to_string(request.downloads.size()) + " ↓";
  if (!request.deletes.empty()) title += " · " + std::to_string(request.deletes.size()) + " ✕";
  return title;
}

ScanStep sync_scan_step(SyncRequest request) {
  return [request = std::move(request)](JobContext& job) -> Status {
    queue_deletes_and_uploads(job, request);
    if (request.downloads.empty()) return {};
    return queue_downloads(job, request.downloads);
  };
}

uint64_t start_sync_job(const AppHandle& app, const JobState& state, Site site,
                        SyncRequest request) {
  std::string title = sync_job_title(request);
  return start_job(app, state, std::move(site), std::move(title),
                   sync_scan_step(std::move(request)));
}

}  // namespace sk
