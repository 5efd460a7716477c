#include "jobs/transfer_jobs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/slash_path.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree.h"
#include "jobs/job_retry.h"
#include "jobs/local_scan.h"
#include "local/local_path.h"

namespace sk {
namespace {

// Every file below the rels, sorted by bytes, each once.
std::vector<std::string> upload_keys(const Site& site, const std::vector<std::string>& rels) {
  std::vector<std::string> keys;
  for (const std::string& rel : rels) {
    LocalScan found = scan_local_tree(site, rel);
    keys.reserve(keys.size() + found.size());
    for (auto& [key, file] : found) keys.push_back(key);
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

// One attempt for one rel: the file it names, or every file of the folder it names.
FtpStatus queue_remote_item(JobContext& job, PooledConn& conn, const std::string& rel) {
  const std::string root = normalize_remote_dir(conn.login_dir, job.site.remotePath);
  auto found = find_remote_entry(conn, join_remote(root, rel));
  if (!found.ok()) return std::move(found).take_error();
  const std::string path = trim_slashes(rel);
  if (*found && !(*found)->isDir) {
    enqueue_task(job.progress, job.queue, download_task(path, path, **found));
    return {};
  }
  // Gone since it was listed: its transfer fails with the server's reply and counts as a
  // failed file of the job.
  if (!*found && !path.empty()) {
    enqueue_task(job.progress, job.queue, download_task(path, path, std::nullopt));
    return {};
  }
  return scan_remote_tree(
      conn, job.site, rel, [&](const std::string& dir) { return set_scan_dir(job, dir); },
      [&](const std::string& path, const FileEntry& entry) {
        enqueue_task(job.progress, job.queue, download_task(path, path, entry));
      });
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
    for (std::string& key : upload_keys(job.site, rels)) {
      std::string remote = key;
      enqueue_task(job.progress, job.queue, upload_task(std::move(key), std::move(remote)));
    }
    return {};
  };
}

ScanStep download_scan_step(std::vector<std::string> rels) {
  return [rels = std::move(rels)](JobContext& job) -> Status {
    for (const std::string& rel : rels) {
      if (job.control->is_cancelled()) return {};
      Status outcome = run_job_attempts(job.state, job.site, *job.control, [&](PooledConn& conn) {
        return queue_remote_item(job, conn, rel);
      });
      if (!outcome.ok()) return outcome;
    }
    return {};
  };
}

uint64_t start_upload_job(const AppHandle& app, const JobState& state, Site site,
                          std::vector<std::string> rels) {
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
