// Twenty jobs at once on one site that asks for ten connections, against a server that
// allows four per address: every job ends, every file arrives, and once the pool has met the
// server's refusal it never holds more connections than the server allows.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "fixtures/ftp_server.h"
#include "ftp/pool.h"
#include "jobs/job_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::write_file_at;

// Starts uploads and downloads alternately on one site while a watcher thread samples the site's
// connection pool. Every file has its own text, so the check after the jobs finds both missing and
// mixed-up content. The watcher is joined before its figures are read, and the assertions come
// last so that the figures are printed even when one fails.
constexpr int kJobs = 20;
constexpr int kFilesPerJob = 8;
constexpr unsigned kServerLimit = 4;

TEST(Load, TwentyJobsOnOneSiteAllEndWithEveryFileAndThePoolStaysWithinTheServersLimit) {
  test::FtpServerProcess server({.max_connections_per_address = kServerLimit});
  ASSERT_TRUE(server.running()) << server.error();
  test::JobHarness jobs;
  Site site = server.site();
  site.id = "load";
  site.connections = 10;
  jobs.add_site(site, server.options().password);
  for (int j = 0; j < kJobs; ++j) {
    for (int f = 0; f < kFilesPerJob; ++f) {
      const std::string name = "f" + std::to_string(f) + ".txt";
      const std::string text = "job " + std::to_string(j) + " file " + std::to_string(f);
      write_file_at(jobs.local.path() / ("up" + std::to_string(j)) / name, text);
      write_file_at(server.home() / ("down" + std::to_string(j)) / name, text);
    }
  }

  // Fetched before the first job starts, so that sampling covers the whole run; the shared pointer
  // keeps the pool alive for the watcher.
  std::shared_ptr<FtpPool> pool = site_pool(*jobs.h.state().pools, "load");
  std::atomic<bool> stop{false};
  unsigned most_open = 0;  // once the pool has learned the server's limit
  unsigned cap = 0;
  std::thread watcher([&] {
    while (!stop) {
      {
        // One lock covers both fields, so `open` is judged against the cap of the same moment. The
        // inner block releases it before the sleep, which would otherwise hold up the jobs.
        MutexLock hold(pool->lock);
        if (pool->cap != 0) most_open = std::max(most_open, pool->open);
        cap = std::max(cap, pool->cap);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::vector<uint64_t> ids;
  for (int j = 0; j < kJobs; ++j) {
    const bool up = j % 2 == 0;
    const std::string rel = (up ? "up" : "down") + std::to_string(j);
    // For j = 0 the arguments are {"siteId":"load","rels":["up0"]}; j = 1 downloads "down1".
    ids.push_back(
        jobs.start(up ? "upload" : "download", R"({"siteId":"load","rels":[")" + rel + R"("]})"));
  }
  int ended = 0;
  for (uint64_t id : ids) {
    auto final_event = jobs.final_json(id);
    // No fatal assertion here: returning while the watcher is still joinable would terminate the
    // process. A job without a final event just leaves `ended` short.
    if (!final_event) continue;
    ++ended;
    EXPECT_EQ((*final_event)["state"], "done") << *final_event;
    EXPECT_EQ((*final_event)["done"], kFilesPerJob) << *final_event;
  }
  stop = true;
  // The join also makes the plain counters `most_open` and `cap` readable here without a lock.
  watcher.join();

  int lost = 0;
  for (int j = 0; j < kJobs; ++j) {
    for (int f = 0; f < kFilesPerJob; ++f) {
      const std::string name = "f" + std::to_string(f) + ".txt";
      const std::string text = "job " + std::to_string(j) + " file " + std::to_string(f);
      // Looks on the receiving side: job 2 uploaded, so its files are read from up2 on the server;
      // job 3 from down3 in the local folder.
      const fs::path where = j % 2 == 0 ? server.home() / ("up" + std::to_string(j)) / name
                                        : jobs.local.path() / ("down" + std::to_string(j)) / name;
      if (file_text(where) != text) ++lost;
    }
  }
  std::cout << "[figures] load: jobs " << kJobs << ", ended " << ended << ", files "
            << kJobs * kFilesPerJob << ", files lost " << lost << ", most pooled connections "
            << most_open << " (learned limit " << cap << ", server allows " << kServerLimit << ")"
            << std::endl;
  EXPECT_EQ(ended, kJobs);
  EXPECT_EQ(lost, 0);
  // Without this the limit check below would pass trivially, since `most_open` stays 0 until a cap
  // is learned.
  EXPECT_GT(cap, 0u) << "the pool never met the server's limit";
  EXPECT_LE(cap, kServerLimit);
  EXPECT_LE(most_open, kServerLimit);
}

}  // namespace
}  // namespace sk
