// Jobs whose server goes silent mid-way: a cancel ends the job within seconds although the
// idle bound is two minutes, the job ends "cancelled" without errors, and the connection it
// was using is given up instead of going back to the pool.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixtures/silent_ftp_server.h"
#include "ftp/pool.h"
#include "job_fixture.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::SilentAt;

struct SilentJobCase {
  SilentAt at;
  const char* command;  // what the job is started with
};

class SilentJob : public ::testing::TestWithParam<SilentJobCase> {
 protected:
  test::SilentFtpServer server_{GetParam().at};
  test::JobHarness jobs_;
};

TEST_P(SilentJob, ACancelEndsItAndGivesTheConnectionUp) {
  Site site = server_.site("s-1");
  site.connections = 2;
  jobs_.add_site(site, "pw");
  // Larger than the socket buffers, so an upload blocks in its write.
  test::write_file_at(jobs_.local.path() / "big.bin", std::string(32 << 20, 'u'));
  const uint64_t id = jobs_.start(GetParam().command, R"({"siteId":"s-1","rels":["big.bin"]})");
  ASSERT_TRUE(server_.wait_silent(10s));
  std::this_thread::sleep_for(300ms);  // the job is waiting on the silent server now

  const auto cancelled_at = std::chrono::steady_clock::now();
  EXPECT_EQ(*jobs_.h.call("cancel_job", R"({"id":)" + std::to_string(id) + "}"), "null");
  auto final_event = jobs_.final_event(id, 10s);
  ASSERT_TRUE(final_event) << "the job did not end after the cancel";
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 3s);
  auto last = nlohmann::json::parse(*final_event);
  EXPECT_EQ(last["state"], "cancelled");
  EXPECT_EQ(last["errors"].size(), 0u) << last;

  auto pool = site_pool(*jobs_.h.state().pools, "s-1");
  MutexLock hold(pool->lock);
  EXPECT_EQ(pool->open, 0u);
  EXPECT_TRUE(pool->idle.empty());
  EXPECT_EQ(pool->transfers, 0u);
}

INSTANTIATE_TEST_SUITE_P(Points, SilentJob,
                         ::testing::Values(SilentJobCase{SilentAt::Greeting, "download"},
                                           SilentJobCase{SilentAt::AfterRetr, "download"},
                                           SilentJobCase{SilentAt::AfterStor, "upload"}),
                         [](const auto& info) { return test::silent_at_name(info.param.at); });

}  // namespace
}  // namespace sk
