// The copy, path and delete kinds of task, run by the engine against pyftpdlib: what each
// leaves on both sides, which of them the sync history learns of, and the copy work folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures/ftp_server.h"
#include "fixtures/temp_dir.h"
#include "job_fixture.h"
#include "jobs/copy_work.h"
#include "jobs/job_engine.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::write_file_at;

// Queues hand-made tasks in a real job and looks at the files on both sides afterwards. Local
// files lie in the harness's site folder, remote ones in the server's home, and "outside" stands
// for a place that belongs to neither.
class TaskKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    site = server.site();
    site.id = "s-1";
    jobs.add_site(site, server.options().password);
    // Set on this copy because start_job is given the Site itself, not an id to look up.
    site.localPath = jobs.local.path().string();
  }
  // Runs one job that queues `tasks`; its final event.
  nlohmann::json run(std::vector<JobTask> tasks) {
    // The tasks are captured by value, so the job owns its list and does not depend on the
    // parameter of run().
    const uint64_t id =
        start_job(jobs.h.app(), jobs.h.state(), site, "Test", [tasks](JobContext& job) -> Status {
          for (const JobTask& t : tasks) enqueue_task(job.progress, job.queue, t);
          return {};
        });
    auto final_event = jobs.final_json(id);
    EXPECT_TRUE(final_event);
    // Without a final event the answer is a null JSON value, so the caller's checks fail instead
    // of reading an empty optional.
    return final_event ? *final_event : nlohmann::json();
  }
  fs::path local(const std::string& rel) const { return jobs.local.path() / rel; }
  fs::path remote(const std::string& rel) const { return server.home() / rel; }

  test::FtpServerProcess server;
  test::JobHarness jobs;
  test::TempDir outside;
  Site site;
};

TEST_F(TaskKinds, CopiesAndPathTasksLandWhereTheyShouldAndTeachTheHistoryNothing) {
  write_file_at(local("a.txt"), "local a", 1500000000);
  ::chmod(local("a.txt").c_str(), 0640);
  write_file_at(outside.path() / "drop.txt", "dropped", 1500000100);
  write_file_at(remote("r/src.txt"), "remote src");
  const fs::path temp = outside.path() / "tmp";
  fs::create_directories(temp);
  const char* old_tmp = std::getenv("TMPDIR");
  // The text is copied because changing the variable can invalidate the pointer from getenv.
  const std::string saved = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  // One task of each kind that must not touch the history. The download belongs here because it
  // saves under another path than the one it has on the server.
  auto final_event = run({copy_local_task("a.txt", "copy/a.txt"),
                          copy_path_task((outside.path() / "drop.txt").string(), "in/drop.txt"),
                          upload_path_task((outside.path() / "drop.txt").string(), "up/drop.txt"),
                          copy_remote_task("r/src.txt", "r2/deep/dst.txt"),
                          download_task("r/src.txt", "other/name.txt", std::nullopt)});
  // Restored before the first check, so that a failing assertion cannot leave later tests with a
  // deleted temporary folder.
  old_tmp ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
  // The remote copy passes through this folder; the folder stays, its work file does not.
  EXPECT_TRUE(fs::is_empty(temp / kCopyWorkFolder));
  EXPECT_EQ(final_event["state"], "done") << final_event;
  EXPECT_EQ(final_event["done"], 5);
  EXPECT_EQ(file_text(local("copy/a.txt")), "local a");
  // A leftover partial file beside the copy would show up in this list.
  EXPECT_EQ(test::file_names(local("copy")), std::vector<std::string>{"a.txt"});
  struct stat st;
  ASSERT_EQ(::stat(local("copy/a.txt").c_str(), &st), 0);
  // A local copy keeps the time and the rights of its source, here 0640.
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(file_text(local("in/drop.txt")), "dropped");
  EXPECT_EQ(file_text(remote("up/drop.txt")), "dropped");
  EXPECT_EQ(file_text(remote("r2/deep/dst.txt")), "remote src");
  EXPECT_EQ(file_text(local("other/name.txt")), "remote src");
  // After five successful tasks not even the history folder exists.
  EXPECT_FALSE(fs::exists(jobs.h.data_dir() / "sync"));
}

TEST_F(TaskKinds, ARemoteDeleteWithForgetDropsTheRecordAndOneWithoutKeepsIt) {
  write_file_at(remote("gone.txt"), "x");
  write_file_at(remote("kept.txt"), "y");
  const fs::path history = jobs.h.data_dir() / "sync" / "s-1.json";
  write_file_at(history, R"({"gone.txt":{"lm":1,"ls":1,"rm":null,"rs":1},)"
                         R"("kept.txt":{"lm":2,"ls":1,"rm":null,"rs":1}})");
  // Both files go from the server. The flag affects the history alone: true drops the record,
  // false leaves it as it was.
  auto final_event =
      run({delete_remote_task("gone.txt", true), delete_remote_task("kept.txt", false)});
  EXPECT_EQ(final_event["state"], "done") << final_event;
  EXPECT_FALSE(fs::exists(remote("gone.txt")));
  EXPECT_FALSE(fs::exists(remote("kept.txt")));
  EXPECT_EQ(file_text(history), R"({"kept.txt":{"lm":2,"ls":1,"rm":null,"rs":1}})");
}

TEST_F(TaskKinds, FailuresOfLocalAndRemoteKindsBecomeLinesWithTheirTarget) {
  auto final_event = run({copy_local_task("missing.txt", "t.txt"), delete_local_task("", false),
                          copy_remote_task("nope.txt", "c.txt")});
  EXPECT_EQ(final_event["state"], "error");
  EXPECT_EQ(final_event["failed"], 3);
  std::vector<std::string> lines = final_event["errors"];
  // The order in which tasks fail is not fixed, so the lines are sorted before they are compared.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 3u);
  // The target is the empty path, the site folder itself, so nothing stands before the colon. That
  // also sorts the line first.
  EXPECT_EQ(lines[0], ": Der Site-Ordner selbst kann nicht gelöscht werden");
  EXPECT_EQ(lines[1].rfind("c.txt: Server meldet: 550 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "t.txt: No such file or directory (os error 2)");
  // A copy whose source is missing must not leave a partial file at the target.
  EXPECT_FALSE(fs::exists(local("t.txt.twpart")));
}

class CopyWorkFolder : public ::testing::Test {
 protected:
  fs::path folder() const { return temp.path() / kCopyWorkFolder; }
  test::TempDir temp;
};

TEST_F(CopyWorkFolder, IsMadePrivateAndItsFilesAreExclusiveAndRemoved) {
  // Declared outside the block, so the path can still be checked once the file object is gone.
  std::string path;
  {
    auto file = create_copy_work_file(temp.path());
    ASSERT_TRUE(file) << file.error();
    path = file->path();
    EXPECT_EQ(fs::path(path).parent_path(), folder());
    EXPECT_EQ(fs::path(path).filename().string().size(), 36u);
    struct stat st;
    ASSERT_EQ(::stat(folder().c_str(), &st), 0);
    // The mask 07777 also covers the set-id and sticky bits, so the folder must have exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  // The file is removed by the destructor of its owner at the end of the block; the folder stays
  // for the next one.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_directory(folder()));
}

TEST_F(CopyWorkFolder, AWideOpenFolderOfOursIsClosedAgain) {
  fs::create_directory(folder());
  ::chmod(folder().c_str(), 0777);
  // The result is dropped at once; what counts is that an existing folder is narrowed from 0777 to
  // 0700 on the way.
  ASSERT_TRUE(create_copy_work_file(temp.path()));
  struct stat st;
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(CopyWorkFolder, ALinkOrAFolderOfAnotherUserIsRefused) {
  test::TempDir elsewhere;
  fs::create_directory_symlink(elsewhere.path(), folder());
  auto linked = create_copy_work_file(temp.path());
  ASSERT_FALSE(linked);
  // The link leads to a real folder and is still refused, so the link itself is examined and not
  // its target.
  EXPECT_EQ(linked.error(), folder().string() + ": Not a directory (os error 20)");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  if (::geteuid() != 0) return;  // only root can hand the folder to someone else
  // Removes the link, not the folder it leads to, and makes room for a real folder.
  fs::remove(folder());
  fs::create_directory(folder());
  // Any owner other than the running user would do. Root could write there regardless, so the
  // refusal must come from a check of the owner.
  ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
  auto foreign = create_copy_work_file(temp.path());
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), folder().string() + ": Permission denied (os error 13)");
}

}  // namespace
}  // namespace sk
