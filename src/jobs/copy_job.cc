#include "jobs/copy_job.h"

#include <set>
#include <utility>

#include "core/debug_log.h"
#include "core/file_write.h"
#include "core/os_error.h"
#include "core/slash_path.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree.h"
#include "ftp/retry.h"
#include "jobs/copy_name.h"
#include "jobs/job_labels.h"
#include "jobs/job_queue.h"
#include "local/local_list.h"
#include "local/local_path.h"
#include "local/site_root.h"
#include "sync/local_scan.h"
#include "sync/remote_collect.h"

namespace sk {
namespace {

// The planning job's view of one request.
struct Planner {
  JobContext& job;
  const CopyRequest& request;
  std::string dest;             // without "/" at either end
  std::set<std::string> taken;  // names in the destination and names given so far
  std::vector<JobTask> plan;

  bool same_side() const { return request.from_remote == request.to_remote; }
};

// The names of everything in the destination folder.
Status read_taken_names(Planner& p) {
  const Site& site = p.job.site;
  Result<std::vector<FileEntry>> entries =
      p.request.to_remote ? with_pooled_conn(
                                *p.job.state.pools, *p.job.state.secrets, site, false,
                                [&](PooledConn& conn) {
                                  return list_remote_dir(conn, remote_path_of(conn, site, p.dest));
                                },
                                &p.job.control->cancelled)
                          : list_local_dir(site.localPath, p.dest);
  if (!entries) return std::move(entries).take_error();
  for (const FileEntry& e : *entries) p.taken.insert(e.name);
  return {};
}

// The name the item gets at the destination.
std::string target_name(Planner& p, const std::string& path, const std::string& name, bool is_dir) {
  if (!p.same_side()) return name;
  if (before_last_piece(path) != p.dest) return name;
  for (unsigned n = 1;; ++n) {
    std::string candidate = copy_name(name, is_dir, n);
    if (!p.taken.contains(candidate)) return candidate;
  }
}

// The files below the folder item `path` on the source side, as paths from the site root;
// the folders that cannot be read are named in the job's errors.
Result<std::vector<std::string>> folder_files(Planner& p, const std::string& path) {
  std::vector<std::string> files;
  if (!p.request.from_remote) {
    LocalTree found = scan_local_folders(p.job.site, path);
    report_walk_gaps(p.job, found.gaps);
    for (auto& [rel, file] : found.files) files.push_back(rel);
    return files;
  }
  auto found = collect_remote_tree(
      *p.job.state.pools, *p.job.state.secrets, p.job.site, path,
      [&](const std::string& dir) { return set_scan_dir(p.job, dir); }, &p.job.control->cancelled);
  if (!found) return std::move(found).take_error();
  report_walk_gaps(p.job, found->gaps);
  for (ScanEntry& e : found->files) files.push_back(std::move(e.rel));
  return files;
}

// Creates the target folder of a folder item; remote failures (it may exist) are ignored.
// Nothing is created once the job is cancelled.
Status make_target_folder(Planner& p, const std::string& target) {
  const Site& site = p.job.site;
  if (p.job.control->is_cancelled()) return {};
  if (!p.request.to_remote) {
    if (auto exact = exact_local_join(site.localPath, target); !exact)
      return std::move(exact).take_error();
    auto root = SiteRoot::open_or_create(site.localPath);
    if (!root) return std::move(root).take_error();
    return make_dirs_beneath(*root, target);
  }
  Status ignored = with_pooled_conn(
      *p.job.state.pools, *p.job.state.secrets, site, false,
      [&](PooledConn& conn) -> FtpStatus {
        if (p.job.control->is_cancelled()) return {};
        return make_remote_dir(conn, remote_path_of(conn, site, target));
      },
      &p.job.control->cancelled);
  if (!ignored)
    debug_log([&] { return "target folder " + target + " not created: " + ignored.error(); });
  return {};
}

JobTask copy_task(const CopyRequest& r, std::string file, std::string target) {
  if (!r.from_remote && r.to_remote) return upload_task(std::move(file), std::move(target));
  if (!r.from_remote) return copy_local_task(std::move(file), std::move(target));
  if (r.to_remote) return copy_remote_task(std::move(file), std::move(target));
  return download_task(std::move(file), std::move(target), std::nullopt);
}

std::string self_copy_text(const std::string& path) {
  return "«" + path + "» kann nicht in sich selbst kopiert werden";
}

Status plan_item(Planner& p, const CopyItem& item) {
  const std::string path = trim_slashes(item.rel);
  // The site root copied on its own side would copy the site into itself.
  if (path.empty() && p.same_side()) return fail(self_copy_text(path));
  const std::string name = last_piece(path);
  const std::string given = target_name(p, path, name, item.isDir);
  p.taken.insert(given);
  const std::string target = join_dest_name(p.dest, given);
  // A local side is named piece by piece, so the check below compares the paths that are
  // really used; a path with an empty, "." or ".." piece names no place of its own.
  if ((!p.request.from_remote && !is_exact_rel(path)) ||
      (!p.request.to_remote && !is_exact_rel(target))) {
    return fail(invalid_argument_text());
  }
  if (p.same_side() && item.isDir && (target == path || target.rfind(path + "/", 0) == 0)) {
    return fail(self_copy_text(path));
  }
  std::vector<std::string> files{path};
  if (item.isDir) {
    auto found = folder_files(p, path);
    if (!found) return std::move(found).take_error();
    files = std::move(*found);
    if (auto st = make_target_folder(p, target); !st) return st;
  }
  for (std::string& file : files) {
    std::string file_target = target + file.substr(path.size());
    p.plan.push_back(copy_task(p.request, std::move(file), std::move(file_target)));
  }
  return {};
}

}  // namespace

const char* copy_label(const CopyRequest& request) {
  if (request.from_remote && !request.to_remote) return kDownloadLabel;
  if (!request.from_remote && request.to_remote) return kUploadLabel;
  return kCopyLabel;
}

ScanStep copy_scan_step(CopyRequest request) {
  return [request = std::move(request)](JobContext& job) -> Status {
    Planner p{job, request, trim_slashes(request.dest), {}, {}};
    if (auto st = read_taken_names(p); !st) return st;
    for (const CopyItem& item : request.items) {
      if (auto st = plan_item(p, item); !st) return st;
    }
    for (JobTask& task : p.plan) enqueue_task(job.progress, job.queue, std::move(task));
    return {};
  };
}

uint64_t start_copy_job(const AppHandle& app, const JobState& state, Site site,
                        CopyRequest request) {
  std::vector<std::string> rels;
  for (const CopyItem& item : request.items) rels.push_back(item.rel);
  std::string title = job_title(copy_label(request), rels);
  return start_job(app, state, std::move(site), std::move(title),
                   copy_scan_step(std::move(request)));
}

}  // namespace sk
