/*
 * Carries out one queued task and turns its outcome into a TaskDone or an error text. run_task
 * checks for cancellation and, where the kind needs it, the site folder, then dispatches on the
 * kind. Network kinds hand a lambda to run_job_attempts, which may call it again with another
 * connection; a stamp leaves the lambda through a captured variable. Tasks that need remote parent
 * folders share the job's set of created paths under its lock.
 */
#include "jobs/task_runner.h"

#include "core/mutex.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree.h"
#include "jobs/copy_work.h"
#include "jobs/job_retry.h"
#include "jobs/local_copy.h"
#include "jobs/transfer.h"
#include "local/local_path.h"
#include "local/trash.h"

namespace sk {
namespace {

using Kind = JobTask::Kind;

// The site's remote path is resolved against the login folder of this connection, so the result
// belongs to `conn` and is worked out anew in each attempt.
std::string remote_path_of(const PooledConn& conn, const Site& site, const std::string& rel) {
  return join_remote(normalize_remote_dir(conn.login_dir, site.remotePath), rel);
}

std::string local_path_of(const Site& site, const std::string& rel) {
  return safe_local_join(site.localPath, rel);
}

// Asks for the missing remote parent folders of `rel`, each at most once in this job, and
// none once the job is cancelled.
void make_parents_once(JobContext& job, PooledConn& conn, const std::string& rel) {
  // Held while the server is asked, so a second task that wants the same folder waits and then
  // finds it in the set instead of asking again.
  MutexLock hold(job.created.lock);
  make_remote_dirs(conn, job.site.remotePath, rel, job.created.paths,
                   [&] { return !job.control->is_cancelled(); });
}

Status network(JobContext& job, const std::function<FtpStatus(PooledConn&)>& attempt) {
  return run_job_attempts(job.state, job.site, *job.control, attempt);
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

Result<TaskDone> download(JobContext& job, const JobTask& task) {
  // Resolved once, ahead of the network: a target that cannot be joined fails without a
  // connection, and every attempt writes to the same path.
  auto target = exact_local_join(job.site.localPath, task.target);
  if (!target) return std::move(target).take_error();
  TaskDone done;
  Status outcome = network(job, [&](PooledConn& conn) -> FtpStatus {
    auto got = download_file(conn, remote_path_of(conn, job.site, task.source), *target,
                             *job.control, expected_size(task));
    if (!got.ok()) return std::move(got).take_error();
    // Set after the transfer succeeded, so a failed attempt leaves no stamp behind.
    done.stamp = *got;
    return {};
  });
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

// Into the site folder under exactly the target's own path.
Result<TaskDone> copy_local(JobContext& job, const JobTask& task) {
  auto target = exact_local_join(job.site.localPath, task.target);
  if (!target) return std::move(target).take_error();
  // CopyPath brings a local path that is used as it stands; the source of CopyLocal is relative to
  // the site folder.
  const std::string source =
      task.kind == Kind::CopyPath ? task.source : local_path_of(job.site, task.source);
  return local_done(local_task(*job.control, source, *target));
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

Result<TaskDone> upload_with_retry(JobContext& job, const std::string& local_path,
                                   const std::string& remote_rel) {
  TaskDone done;
  Status outcome = network(job, [&](PooledConn& conn) -> FtpStatus {
    make_parents_once(job, conn, remote_rel);
    auto sent =
        upload_file(conn, remote_path_of(conn, job.site, remote_rel), local_path, *job.control);
    if (!sent.ok()) return std::move(sent).take_error();
    // An empty stamp is no failure: the task still succeeds, and a history update without a stamp
    // keeps the file's old record.
    done.stamp = sent->unchanged;
    return {};
  });
  if (!outcome) return std::move(outcome).take_error();
  return done;
}

Result<TaskDone> run_task(JobContext& job, const JobTask& task) {
  if (job.control->is_cancelled()) return fail(kCancelledText);
  if (touches_site_folder(task.kind)) {
    // Checked for each such task, so a folder that becomes unusable during the job fails the tasks
    // that follow.
    if (auto usable = check_site_folder(job.site.localPath); !usable.ok())
      return std::move(usable).take_error();
  }
  switch (task.kind) {
    case Kind::Upload:
      return upload_with_retry(job, local_path_of(job.site, task.source), task.target);
    case Kind::UploadPath:
      return upload_with_retry(job, task.source, task.target);
    case Kind::Download:
      return download(job, task);
    case Kind::CopyRemote:
      return copy_remote(job, task);
    case Kind::DeleteRemote:
      return delete_remote(job, task);
    case Kind::CopyLocal:
    case Kind::CopyPath:
      return copy_local(job, task);
    case Kind::DeleteLocal: {
      // Comes before the join, because a target naming the site folder itself would send the whole
      // folder to the trash.
      if (names_site_folder(task.target)) return fail(kSiteFolderDeleteText);
      auto target = exact_local_join(job.site.localPath, task.target);
      if (!target) return std::move(target).take_error();
      return local_done(move_to_trash({*target}));
    }
  }
  // The cases above all return, so a new kind needs a case of its own; without one it would be
  // reported as done with no work behind it.
  return TaskDone{};
}

}  // namespace sk
