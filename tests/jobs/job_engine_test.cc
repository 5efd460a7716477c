// The job engine on its own: titles, end states, the queue's key check, scan steps that fail
// or throw, the cancel of a job that is waiting in its scan step, and the bounded stop of
// every job at the end of the process.
#include "jobs/job_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "fixtures/ftp_server_fake.h"
#include "job_fixture.h"
#include "jobs/job_queue.h"
#include "jobs/registry.h"

namespace sk {
namespace {

// Goes from the engine's helpers up to whole jobs: title, final state and queue are called
// directly, without a server. The JobEngine fixture then starts jobs whose scan step the test
// supplies, and the outcome is read from the final event that the harness waits for. Where a job
// has to be at a certain point, atomics act as gates between the test and the job's threads. The
// waiting loops have time bounds, so a fault fails the test instead of hanging it.
TEST(JobTitle, NamesOnePathByItsLastComponentAndCountsTheRest) {
  struct Case {
    std::vector<std::string> paths;
    std::string title;
  };
  for (const Case& c : std::vector<Case>{{{"css/site.css"}, "Hochladen: site.css"},
                                         {{"index.html"}, "Hochladen: index.html"},
                                         {{"a", "b", "c"}, "Hochladen: 3 Elemente"},
                                         {{}, "Hochladen: 0 Elemente"}}) {
    EXPECT_EQ(job_title("Hochladen", c.paths), c.title);
  }
}

// The rows fix the order of the rules. The first two differ only in the cancel, which wins over a
// failed file. With total 0, an error line makes the job fail, while no error leaves it done. With
// total 2 and failed 0, an error line alone still ends as done; only the folder mark turns it into
// an error.
TEST(FinalJobState, CancelBeatsFailuresAndAnEmptyJobOrAFailedFolderFails) {
  struct Case {
    uint64_t total, failed;
    std::vector<std::string> errors;
    bool cancelled;
    std::string state;
    // The default lets rows without a folder failure leave the value out.
    bool folder_failed = false;
  };
  for (const Case& c :
       std::vector<Case>{{3, 1, {"x: e"}, true, "cancelled"},
                         {3, 1, {"x: e"}, false, "error"},
                         {0, 0, {"listing failed"}, false, "error"},
                         {2, 0, {"Sync-Historie: e"}, false, "done"},
                         // every file it reached was done, but a folder failed
                         {2, 0, {"Ordner nicht lesbar: /a: e"}, false, "error", true},
                         {2, 0, {"Ordner nicht lesbar: /a: e"}, true, "cancelled", true},
                         {0, 0, {}, false, "done"}}) {
    JobProgress p;
    p.total = c.total;
    p.failed = c.failed;
    p.errors = c.errors;
    p.folderFailed = c.folder_failed;
    EXPECT_EQ(final_job_state(p, c.cancelled), c.state) << c.state;
  }
}

// The upload and the download name the same path but write to different sides, so both are
// accepted. The remote copy would write the same remote a.txt as the upload and is refused,
// although a task has left the queue by then: taking a task does not free its key.
TEST(JobQueueKeys, ASecondTaskWithTheSameTargetIsDroppedEvenAfterTheFirstRan) {
  ProgressRecord progress;
  JobQueue queue;
  JobControl control;
  EXPECT_TRUE(enqueue_task(progress, queue, upload_task("a.txt", "a.txt")));
  EXPECT_TRUE(enqueue_task(progress, queue, download_task("a.txt", "a.txt", std::nullopt)));
  ASSERT_TRUE(next_task(queue, control));
  EXPECT_FALSE(enqueue_task(progress, queue, copy_remote_task("b.txt", "a.txt")));
  // The refused task is not counted, or the job would wait for a total it can never reach.
  EXPECT_EQ(progress.value.total, 2u);
  EXPECT_EQ(progress.value.state, "running");
  // Says that no more tasks will come, so that the drained queue answers with nothing below.
  end_queue_scanning(queue);
  ASSERT_TRUE(next_task(queue, control));
  EXPECT_FALSE(next_task(queue, control));
}

class JobEngine : public ::testing::Test {
 protected:
  // Hands the site straight to start_job without storing it in the state, so the local folder that
  // add_site would fill in is set here.
  uint64_t start(ScanStep scan) {
    Site site;
    site.id = "s-1";
    site.localPath = jobs.local.path().string();
    return start_job(jobs.h.app(), jobs.h.state(), site, "Test", std::move(scan));
  }
  test::JobHarness jobs;
};

TEST_F(JobEngine, AFailingScanStepGivesItsTextAsTheOnlyLine) {
  const uint64_t id = start([](JobContext&) -> Status { return fail("Liste kaputt"); });
  auto final_event = jobs.final_event(id);
  ASSERT_TRUE(final_event);
  // Compares the raw text, which pins the key order too. The id is 1 because each test has a fresh
  // harness and this is its first job.
  EXPECT_EQ(*final_event,
            R"({"id":1,"siteId":"s-1","label":"Test","state":"error","scanning":false,)"
            R"("scanDir":"","total":0,"done":0,"failed":0,"bytes":0,"current":[],)"
            R"("errors":["Liste kaputt"]})");
}

// An exception that left the job's thread would end the whole process. final_json answers only
// once the registry is empty, so it also proves that the job was removed.
TEST_F(JobEngine, AScanStepThatThrowsStillEndsTheJobAndLeavesTheRegistry) {
  const uint64_t id = start([](JobContext&) -> Status { throw std::runtime_error("boom"); });
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "error");
  EXPECT_EQ((*final_event)["errors"], nlohmann::json::array({"Interner Fehler: boom"}));
}

TEST_F(JobEngine, ACancelDuringTheScanDropsItsErrorAndLeavesQueuedTasksUnrun) {
  std::atomic<bool> waiting{false};
  const uint64_t id = start([&](JobContext& job) -> Status {
    // Answers true while the job may go on; the loop below takes false as the sign of the cancel.
    EXPECT_TRUE(set_scan_dir(job, "css"));
    waiting = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (set_scan_dir(job, "css") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Queued after the cancel: the task counts in total, but neither as done nor as failed,
    // because no worker runs it. The source is never created, so a run could not pass unnoticed.
    enqueue_task(job.progress, job.queue, copy_local_task("missing", "target"));
    return fail("late failure");
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waiting && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The cancel must find the job inside its scan step, not before it.
  ASSERT_TRUE(waiting);
  EXPECT_EQ(*jobs.h.call("cancel_all_jobs", "{}"), "null");
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "cancelled");
  EXPECT_EQ((*final_event)["total"], 1);
  EXPECT_EQ((*final_event)["done"], 0);
  EXPECT_EQ((*final_event)["failed"], 0);
  EXPECT_EQ((*final_event)["scanDir"], "");
  EXPECT_TRUE((*final_event)["errors"].empty());
  EXPECT_FALSE(std::filesystem::exists(jobs.local.path() / "target"));
}

// The end of the process: stop_all_jobs cancels, waits within its bound and joins the threads
// of the jobs that ended; a job that outlasts the bound is reported and keeps its thread.
TEST_F(JobEngine, StopAllJobsJoinsTheThreadsOfCancelledJobsWithinTheBound) {
  std::atomic<int> waiting{0};
  std::atomic<bool> release{false};
  auto wait_in_scan = [&](bool heeds_cancel) {
    // heeds_cancel is copied because the outer call has returned by the time the job runs this;
    // the two atomics outlive the jobs' use of them and are shared by reference.
    return [&, heeds_cancel](JobContext& job) -> Status {
      ++waiting;
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      // The heeding job leaves on the cancel, the deaf one only on release or after 20 seconds,
      // far beyond the 300 milliseconds of the first stop.
      while (!release && (!heeds_cancel || !job.control->is_cancelled()) &&
             std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return {};
    };
  };
  JobRegistry& registry = *jobs.h.state().jobs;
  const uint64_t heeding = start(wait_in_scan(true));
  const uint64_t deaf = start(wait_in_scan(false));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waiting < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(waiting, 2);

  // False because the deaf job is still running when the bound ends; the heeding one has been
  // joined by then.
  EXPECT_FALSE(stop_all_jobs(registry, std::chrono::milliseconds(300)));
  {
    // Both maps are read under the registry's lock, and the block gives it back before the maps
    // have to change again.
    MutexLock hold(registry.lock);
    EXPECT_FALSE(registry.running.contains(heeding));
    EXPECT_FALSE(registry.threads.contains(heeding));  // joined
    EXPECT_TRUE(registry.running.contains(deaf));
    EXPECT_TRUE(registry.threads.contains(deaf));
  }

  // Lets the deaf job end, so a second stop can join the thread that the first one had to leave.
  release = true;
  EXPECT_TRUE(stop_all_jobs(registry, std::chrono::seconds(20)));
  {
    MutexLock hold(registry.lock);
    EXPECT_TRUE(registry.running.empty());
    EXPECT_TRUE(registry.threads.empty());
  }
  auto cancelled = jobs.final_json(heeding);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ((*cancelled)["state"], "cancelled");
}

// Each task downloads from a server that holds every RETR until the scan step lets it go, so
// the number of tasks in `current` at once is the number of workers.
TEST_F(JobEngine, RunsAsManyWorkersAsTheSiteAllowsAtMostTen) {
  test::FakeFtpServer server;
  std::atomic<bool> release{false};
  server.on("RETR", [&release](test::FakeFtpConn& conn, const std::string&) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!release && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    conn.transfer("x");
  });
  // Pairs of the site's setting and the expected workers: 0 gives the default of 4, 12 is capped
  // at 10, and 1 stays 1.
  for (const auto& [connections, workers] :
       std::vector<std::pair<uint8_t, size_t>>{{0, 4}, {12, 10}, {1, 1}}) {
    // Closed again for each round; left open, the transfers would pass unheld and the peak would
    // mean nothing.
    release = false;
    size_t peak = 0;
    Site site = server.site("s-" + std::to_string(connections));
    site.connections = connections;
    jobs.add_site(site, "pw");
    // add_site took its own copy of the site, so the folder it filled in is missing from this one.
    site.localPath = jobs.local.path().string();
    const uint64_t id = start_job(jobs.h.app(), jobs.h.state(), site, "Test", [&](JobContext& job) {
      // Twelve tasks are more than the cap of 10, so the peak is limited by the workers and not by
      // the work. The connections value in each name keeps the rounds' files apart.
      for (int i = 0; i < 12; ++i) {
        const std::string name = std::to_string(connections) + "-" + std::to_string(i);
        enqueue_task(job.progress, job.queue, download_task(name, "out/" + name, std::nullopt));
      }
      // Until the expected number is busy (bounded), then a little longer to catch more.
      auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Once the peak is reached, the end moves to 100 milliseconds from then. Later passes
      // compute a later time, and min keeps the earlier one.
      while (std::chrono::steady_clock::now() < settled) {
        peak = std::max(peak, job.progress.snapshot().current.size());
        if (peak >= workers)
          settled =
              std::min(settled, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      release = true;
      return Status();
    });
    auto final_event = jobs.final_json(id);
    ASSERT_TRUE(final_event);
    EXPECT_EQ((*final_event)["done"], 12);
    // Equality catches a worker too many as well as one too few. The cast prints the uint8_t as a
    // number, not as a character.
    EXPECT_EQ(peak, workers) << "connections " << int(connections);
  }
}

}  // namespace
}  // namespace sk
