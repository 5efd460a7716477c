#include "jobs/transfer_jobs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "core/slash_path.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "ftp/site_walk.h"
#include "jobs/job_retry.h"
#include "local/local_path.h"
#include "sync/local_scan.h"

namespace sk {
namespace {

// Every file below the rels, sorted by bytes, each once; the folders that cannot be read are
// named in the job's errors.
std::vector<std::string> upload_keys(JobContext& job, const std::vector<std::string>& rels) {
  std::vector<std::string> keys;
  for (const std::string& rel : rels) {
    LocalTree found = scan_local_folders(job.site, rel);
    report_walk_gaps(job, found.gaps);
    keys.reserve(keys.size() + found.files.size());
    for (auto& [key, file] : found.files) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// True when nothing at all (not even a dangling link) is at `path`.
bool names_nothing(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// One rel: the file it names, or every file of the folder it names, queued as found; the
// folders of the walk that cannot be read are named in the job's errors.
Status queue_remote_item(JobContext& job, const std::string& rel) {
  std::optional<FileEntry> found;
  Status looked = run_job_attempts(job.state, job.site, *job.control, [&](PooledConn& conn) {
    auto entry = find_remote_entry(conn, remote_path_of(conn, job.site, rel));
    if (!entry.ok()) return FtpStatus(std::move(entry).take_error());
    found = std::move(entry).value();
    return FtpStatus();
  });
  if (!looked) return looked;
  const std::string path = trim_slashes(rel);
  if (found && !found->isDir) {
    enqueue_task(job.progress, job.queue, download_task(path, path, *found));
    return {};
  }
  // Gone since it was listed: its transfer fails with the server's reply and counts as a
  // failed file of the job.
  if (!found && !path.empty()) {
    enqueue_task(job.progress, job.queue, download_task(path, path, std::nullopt));
    return {};
  }
  auto walked = scan_site_tree(
      *job.state.pools, *job.state.secrets, job.site, rel,
      [&](const std::string& dir) { return set_scan_dir(job, dir); },
      [&](const std::string& path, const FileEntry& entry) {
        enqueue_task(job.progress, job.queue, download_task(path, path, entry));
      },
      &job.control->cancelled);
  if (!walked) return std::move(walked).take_error();
  report_walk_gaps(job, walked->gaps);
  return {};
}

}  // namespace

ScanStep upload_scan_step(std::vector<std::string> rels) {
  return [rels = std::move(rels)](JobContext& job) -> Status {
    // A named item that is gone since it was listed still becomes a task, so the job counts
    // it as failed with the system's text instead of ending done without it.
    for (const std::string& rel : rels) {
      const std::string path = trim_slashes(rel);
      if (!path.empty() && names_nothing(safe_local_join(job.site.localPath, path)))
        enqueue_task(job.progress, job.queue, upload_task(path, path));
    }
    for (std::string& key : upload_keys(job, rels)) {
      std::string remote = key;
      enqueue_task(job.progress, job.queue, upload_task(std::move(key), std::move(remote)));
    }
    return {};
  };
}

ScanStep download_scan_step(std::vector<std::string> rels) {
  return [rels = std::move(rels)](JobContext& job) -> Status {
    // A rel that cannot be read is an error of its own; the others still go.
    for (const std::string& rel : rels) {
      if (job.control->is_cancelled()) return {};
      Status outcome = queue_remote_item(job, rel);
      if (!outcome.ok() && !job.control->is_cancelled())
        job.progress.add_folder_error(outcome.error());
    }
    return {};
  };
}

uint64_t start_upload_job(const AppHandle& app, const JobState& state, Site site,
                          std::vector<std::string> rels) {
  // The title is built before the rels are moved into the scan step, which leaves them unusable
  // here.
  std::string title = job_title(kUploadLabel, rels);
  return start_job(app, state, std::move(site), std::move(title),
                   upload_scan_step(std::move(rels)));
}

uint64_t start_download_job(const AppHandle& app, const JobState& state, Site site,
                            std::vector<std::string> rels) {
  std::string title = job_title(kDownloadLabel, rels);
  return start_job(app, state, std::move(site), std::move(title),
                   download_scan_step(std::move(rels)));
}

}  // namespace sk
