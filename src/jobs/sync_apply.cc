#include "jobs/sync_apply.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/mutex.h"
#include "core/slash_path.h"
#include "ftp/site_walk.h"
#include "jobs/job_queue.h"
#include "sites/exclusion.h"
#include "sync/common_parent.h"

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

// True when a piece of `rel` is one the site's rules exclude, so no walk delivers it.
bool excluded_path(const std::string& rel, const std::vector<std::string>& patterns) {
  for (std::string_view piece : slash_pieces(rel)) {
    if (!piece.empty() && is_excluded(piece, patterns)) return true;
  }
  return false;
}

// One walk from the common parent of the downloads, queuing the requested files as found; the
// folders it cannot read are named in the job's errors, and the requested files below them
// count as failed. A requested file the walk did not find elsewhere is gone since the
// comparison listed it: it is queued all the same, so its transfer fails with the server's
// reply and counts as a failed file.
Status queue_downloads(JobContext& job, const std::vector<std::string>& downloads) {
  const std::unordered_set<std::string> wanted(downloads.begin(), downloads.end());
  std::unordered_set<std::string> found;
  const std::string root = common_parent_dir(downloads);
  auto walked = scan_site_tree(
      *job.state.pools, *job.state.secrets, job.site, root,
      [&](const std::string& dir) { return set_scan_dir(job, dir); },
      [&](const std::string& rel, const FileEntry& entry) {
        if (!wanted.contains(rel)) return;
        found.insert(rel);
        enqueue_task(job.progress, job.queue, download_task(rel, rel, entry));
      },
      &job.control->cancelled);
  if (!walked) return std::move(walked).take_error();
  report_walk_gaps(job, walked->gaps);
  if (job.control->is_cancelled()) return {};
  const GapSet blind(walked->gaps);
  uint64_t unreached = 0;
  for (const std::string& rel : downloads) {
    if (found.contains(rel)) continue;
    if (blind.holds(rel)) {
      ++unreached;
    } else if (!excluded_path(rel, job.site.exclude)) {
      enqueue_task(job.progress, job.queue, download_task(rel, rel, std::nullopt));
    }
  }
  MutexLock hold(job.progress.lock);
  job.progress.value.failed += unreached;
  return {};
}

}  // namespace

std::string sync_job_title(const SyncRequest& request) {
  // Three uploads, two downloads and one delete give "Synchronisieren: 3 ↑ · 2 ↓ · 1 ✕".
  std::string title = "Synchronisieren: " + std::to_string(request.uploads.size()) + " ↑ · " +
                      std::to_string(request.downloads.size()) + " ↓";
  if (!request.deletes.empty()) title += " · " + std::to_string(request.deletes.size()) + " ✕";
  return title;
}

ScanStep sync_scan_step(SyncRequest request) {
  // The step owns the request, since it runs later on the job's thread.
  return [request = std::move(request)](JobContext& job) -> Status {
    queue_deletes_and_uploads(job, request);
    // Without downloads no walk is started.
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
