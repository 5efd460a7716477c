#include "jobs/task_runner.h"

#include <fcntl.h>

#include "core/mutex.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/slash_path.h"
#include "ftp/control_connection.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree.h"
#include "jobs/copy_work.h"
#include "jobs/job_queue.h"
#include "jobs/job_retry.h"
#include "jobs/local_copy.h"
#include "jobs/transfer.h"
#include "local/local_path.h"
#include "local/site_root.h"
#include "local/trash.h"

namespace sk {
namespace {

using Kind = JobTask::Kind;

// Asks for the missing remote parent folders of `rel`, each at most once in this job, and
// none once the job is cancelled.
void make_parents_once(JobContext& job, PooledConn& conn, const std::string& rel) {
  // Held while the server is asked, so a second task that wants the same folder waits and then
  // finds it in the set instead of asking again.
  MutexLock hold(job.created.lock);
  make_remote_dirs(conn, job.site.remotePath, rel, job.created.paths,
                   [&] { return !job.control->is_cancelled(); });
}

Status network(JobContext& job, const std::function<FtpStatus(PooledConn&)>& attempt,
               const std::string& prefer = {}) {
  return run_job_attempts(job.state, job.site, *job.control, attempt, prefer);
}

// A network task that leaves no stamp.
Result<TaskDone> network_done(JobContext& job,
                              const std::function<FtpStatus(PooledConn&)>& attempt) {
  Status outcome = network(job, attempt);
  if (!outcome) return std::move(outcome).take_error();
  return TaskDone{};
}

// The listed size of a plain file; a link's listed size is that of the link, not the data.
std::optional<uint64_t> expected_size(const JobTask& task) {
  if (!task.entry || task.entry->link) return std::nullopt;
  return task.entry->size;
}

// The text of a local failure of a transfer at `path`: not the connection's, never retried.
Error local_transfer_error(const std::string& text, const std::string& path) {
  if (is_outside_site_error(text) || text == invalid_argument_text()) return fail(text);
  return fail(ftp_error_text(local_failure(text, path)));
}

// The download's target beneath the site folder, with the folders on the way made; a
// failure names the place that failed.
Result<SiteItem> download_target(const Site& site, const std::string& rel) {
  if (auto exact = exact_local_join(site.localPath, rel); !exact)
    return std::move(exact).take_error();
  auto root = SiteRoot::open_or_create(site.localPath);
  if (!root) return local_transfer_error(root.error(), site.localPath);
  const std::string folder = before_last_piece(trim_slashes(rel));
  if (auto made = make_dirs_beneath(*root, folder); !made)
    return local_transfer_error(made.error(), root->joined(folder));
  auto item = find_site_item(*root, rel, LastLink::Keep);
  if (!item) return local_transfer_error(item.error(), root->joined(rel));
  return item;
}

// Takes the next download waiting in the queue for `conn`, once per task: its remote path,
// empty when none is taken.
std::string claim_next_download(JobContext& job, const PooledConn& conn,
                                const DownloadChain& chain) {
  if (chain.next == nullptr || *chain.next || !conn.session->pipelines_transfers()) return {};
  auto next = take_waiting_download(job.queue, *job.control);
  if (!next) return {};
  std::string path = remote_path_of(conn, job.site, next->source);
  *chain.next = ClaimedDownload{std::move(*next), command_line("RETR", path)};
  return path;
}

Result<TaskDone> download(JobContext& job, const JobTask& task, const DownloadChain& chain) {
  // A target that cannot be had (a link on the way out of the site, a folder that cannot be
  // made) fails at once; nothing is fetched for it.
  auto target = download_target(job.site, task.target);
  if (!target) return std::move(target).take_error();
  TaskDone done;
  auto attempt = [&](PooledConn& conn) -> FtpStatus {
    auto got =
        download_file(conn, remote_path_of(conn, job.site, task.source), *target, *job.control,
                      expected_size(task), [&] { return claim_next_download(job, conn, chain); });
    if (!got.ok()) return std::move(got).take_error();
    done.stamp = *got;
    return {};
  };
  Status outcome = network(job, attempt, chain.ahead_command);
  if (!outcome) return std::move(outcome).take_error();
  return done;
}

// Through a work file: the whole download and upload are one attempt.
Result<TaskDone> copy_remote(JobContext& job, const JobTask& task) {
  // Created outside the lambda, so one work file serves all attempts; each attempt begins by
  // receiving into it again.
  auto work = create_copy_work_file(user_temp_dir());
  if (!work) return std::move(work).take_error();
  return network_done(job, [&](PooledConn& conn) -> FtpStatus {
    FtpStatus got =
        receive_into(conn, remote_path_of(conn, job.site, task.source), work->fd(), *job.control);
    if (!got.ok()) return got;
    // Asked for after the source has arrived, so an unreadable source does not leave new folders
    // on the server.
    make_parents_once(job, conn, task.target);
    auto sent =
        send_from(conn, remote_path_of(conn, job.site, task.target), work->fd(), *job.control);
    if (!sent.ok()) return std::move(sent).take_error();
    return {};
  });
}

// A local task: nothing for the sync history.
Result<TaskDone> local_done(Status outcome) {
  if (!outcome) return std::move(outcome).take_error();
  return TaskDone{};
}

// A file of the site folder, found beneath it, or a path given whole (a dropped item).
Result<UniqueFd> open_source(const Site& site, const JobTask& task) {
  const bool in_site = task.kind == Kind::Upload || task.kind == Kind::CopyLocal;
  if (!in_site) return open_regular_file(task.source, O_RDONLY);
  auto root = SiteRoot::open(site.localPath);
  if (!root) return std::move(root).take_error();
  return open_site_file(*root, task.source, O_RDONLY);
}

// Into the site folder under exactly the target's own path.
Result<TaskDone> copy_local(JobContext& job, const JobTask& task) {
  if (auto exact = exact_local_join(job.site.localPath, task.target); !exact)
    return std::move(exact).take_error();
  auto root = SiteRoot::open_or_create(job.site.localPath);
  if (!root) return std::move(root).take_error();
  auto source = open_source(job.site, task);
  if (!source) return std::move(source).take_error();
  return local_done(local_task(*job.control, source->get(), *root, task.target));
}

Result<TaskDone> delete_remote(JobContext& job, const JobTask& task) {
  return network_done(job, [&](PooledConn& conn) -> FtpStatus {
    // Read again in each attempt, since the job may have been cancelled after run_task looked.
    if (job.control->is_cancelled()) return job_cancelled_error();
    return delete_remote_tree(conn, remote_path_of(conn, job.site, task.target), false);
  });
}

// The kinds that read or write the site folder need a usable one.
bool touches_site_folder(Kind kind) {
  // Lists the exceptions, so a newly added kind gets the folder check unless it is named here.
  // UploadPath is one because its source path is not joined to the site folder.
  return kind != Kind::UploadPath && kind != Kind::CopyRemote && kind != Kind::DeleteRemote;
}

}  // namespace

Result<TaskDone> upload_with_retry(JobContext& job, const JobTask& task) {
  const std::string source_path =
      task.kind == Kind::Upload ? safe_local_join(job.site.localPath, task.source) : task.source;
  // A file that cannot be opened (gone, or behind a link that leads out) fails at once,
  // without a connection.
  if (auto first = open_source(job.site, task); !first)
    return local_transfer_error(first.error(), source_path);
  const std::string& remote_rel = task.target;
  TaskDone done;
  Status outcome = network(job, [&](PooledConn& conn) -> FtpStatus {
    make_parents_once(job, conn, remote_rel);
    auto source = open_source(job.site, task);
    if (!source) return local_failure(source.error(), source_path);
    auto sent = upload_open_file(conn, remote_path_of(conn, job.site, remote_rel), source->get(),
                                 source_path, *job.control);
    if (!sent.ok()) return std::move(sent).take_error();
    done.stamp = sent->unchanged;
    return {};
  });
  if (!outcome) return std::move(outcome).take_error();
  return done;
}

Result<TaskDone> run_task(JobContext& job, const JobTask& task, const DownloadChain& chain) {
  if (job.control->is_cancelled()) return fail(kCancelledText);
  if (touches_site_folder(task.kind)) {
    if (auto usable = check_site_folder(job.site.localPath); !usable.ok())
      return std::move(usable).take_error();
  }
  switch (task.kind) {
    case Kind::Upload:
    case Kind::UploadPath:
      return upload_with_retry(job, task);
    case Kind::Download:
      return download(job, task, chain);
    case Kind::CopyRemote:
      return copy_remote(job, task);
    case Kind::DeleteRemote:
      return delete_remote(job, task);
    case Kind::CopyLocal:
    case Kind::CopyPath:
      return copy_local(job, task);
    case Kind::DeleteLocal: {
      if (names_site_folder(task.target)) return fail(kSiteFolderDeleteText);
      if (auto exact = exact_local_join(job.site.localPath, task.target); !exact)
        return std::move(exact).take_error();
      return local_done(move_site_items_to_trash(job.site.localPath, {task.target}));
    }
  }
  return TaskDone{};
}

}  // namespace sk
