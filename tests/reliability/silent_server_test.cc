// The headless host against servers that go silent and stay silent: while a job waits on the
// server, and while a site's pooled connections never answer QUIT, the main-thread commands
// answer at once; a cancel ends the job within seconds, and the host exits once its input
// ends. Each case prints its main-thread latencies on a "[figures]" line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/host_process.h"
#include "fixtures/silent_ftp_server.h"
#include "fixtures/temp_dir.h"
#include "jobs/job_fixture.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::SilentAt;
using Clock = std::chrono::steady_clock;

// Milliseconds with one decimal, as the figures print them.
std::string millis(Clock::duration d) {
  const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The host with the site "s-1" on `server` saved (password "pw", files in `local`).
class SilentHost {
 public:
  SilentHost(const test::SilentFtpServer& server, const std::filesystem::path& local,
             int connections) {
    const std::string site = R"({"site":{"id":"s-1","name":"Stumm","host":"127.0.0.1","port":)" +
                             std::to_string(server.port()) +
                             R"(,"user":"u","passive":true,"connections":)" +
                             std::to_string(connections) + R"(,"localPath":)" +
                             nlohmann::json(local.string()).dump() + R"(},"password":"pw"})";
    save_args = site;
    auto saved = host.call("site_save", site);
    ok = saved && saved->contains("ok");
  }

  // One main-thread command; its answer time, recorded.
  Clock::duration timed(const std::string& cmd, const std::string& args) {
    const auto start = Clock::now();
    auto answer = host.call(cmd, args, 10s);
    const auto took = Clock::now() - start;
    EXPECT_TRUE(answer && answer->contains("ok"))
        << cmd << ": " << (answer ? answer->dump() : "no answer");
    slowest = std::max(slowest, took);
    ++answered;
    return took;
  }

  // The last "job" event of job `id`.
  nlohmann::json last_job_event(int id) const {
    nlohmann::json last;
    for (const auto& e : host.events()) {
      if (e["event"] == "job" && e["payload"]["id"] == id) last = e["payload"];
    }
    return last;
  }

  test::HostProcess host;
  std::string save_args;
  bool ok = false;
  Clock::duration slowest{};
  int answered = 0;
};

struct JobCase {
  SilentAt at;
  const char* command;
};

class SilentJobHost : public ::testing::TestWithParam<JobCase> {};

TEST_P(SilentJobHost, MainThreadAnswersCancelEndsTheJobAndTheHostExits) {
  test::SilentFtpServer server(GetParam().at);
  test::TempDir local;
  test::write_file_at(local.path() / "big.bin", std::string(32 << 20, 'u'));
  SilentHost h(server, local.path(), 2);
  ASSERT_TRUE(h.ok);
  auto started = h.host.call(GetParam().command, R"({"siteId":"s-1","rels":["big.bin"]})");
  ASSERT_TRUE(started && (*started)["ok"].is_number()) << (started ? started->dump() : "none");
  const int id = (*started)["ok"];
  ASSERT_TRUE(server.wait_silent(10s));

  for (int i = 0; i < 10; ++i) {  // while the job waits on the silent server
    h.timed("sites_list", "{}");
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(h.last_job_event(id)["state"], "cancelled");
  const auto cancel_answer = h.timed("cancel_job", R"({"id":)" + std::to_string(id) + "}");
  const auto cancelled_at = Clock::now();
  while (h.last_job_event(id)["state"] != "cancelled" && Clock::now() - cancelled_at < 10s) {
    h.timed("sites_list", "{}");
    std::this_thread::sleep_for(20ms);
  }
  const auto job_end = Clock::now() - cancelled_at;
  EXPECT_EQ(h.last_job_event(id)["state"], "cancelled");
  EXPECT_LT(job_end, 3s);

  const auto input_end = Clock::now();
  EXPECT_EQ(h.host.finish(10s), 0);
  const auto exit_after = Clock::now() - input_end;
  EXPECT_LT(exit_after, 5s);
  EXPECT_LT(h.slowest, 1s);
  std::cout << "[figures] silent server " << test::silent_at_name(GetParam().at) << ": "
            << h.answered << " main-thread answers, slowest " << millis(h.slowest)
            << " ms, cancel answered in " << millis(cancel_answer) << " ms, job ended "
            << millis(job_end) << " ms after the cancel, host exited " << millis(exit_after)
            << " ms after its input ended" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Points, SilentJobHost,
                         ::testing::Values(JobCase{SilentAt::Greeting, "download"},
                                           JobCase{SilentAt::AfterRetr, "download"},
                                           JobCase{SilentAt::AfterStor, "upload"}),
                         [](const auto& info) { return test::silent_at_name(info.param.at); });

// Four pooled connections whose server never answers QUIT, filled again before each of the
// commands that drop them.
TEST(SilentQuitHost, SaveDisconnectAndDeleteAnswerAtOnceAndTheHostExits) {
  test::SilentFtpServer server(SilentAt::Quit);
  server.fake().on("LIST", [](test::FakeFtpConn& c, const std::string&) {
    std::this_thread::sleep_for(300ms);  // slow enough that four lists need four connections
    c.transfer("-rw-r--r-- 1 u g 1 Jan 01 2024 a.txt\r\n");
  });
  test::TempDir local;
  SilentHost h(server, local.path(), 4);
  ASSERT_TRUE(h.ok);
  auto fill_pool = [&] {
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
      ids.push_back(h.host.send("remote_list", R"({"siteId":"s-1","rel":""})"));
    for (int id : ids) {
      auto listed = h.host.answer(id, 10s);
      EXPECT_TRUE(listed && listed->contains("ok")) << (listed ? listed->dump() : "no answer");
    }
  };
  std::vector<std::pair<std::string, Clock::duration>> took;
  const std::pair<const char*, std::string> commands[] = {{"site_save", h.save_args},
                                                          {"disconnect", R"({"siteId":"s-1"})"},
                                                          {"site_delete", R"({"id":"s-1"})"}};
  for (const auto& [cmd, args] : commands) {
    const int before = server.fake().connections();
    fill_pool();
    ASSERT_EQ(server.fake().connections() - before, 4) << "the lists did not open four";
    took.emplace_back(cmd, h.timed(cmd, args));
    EXPECT_LT(took.back().second, 1s) << cmd;
    // every connection so far was asked to QUIT, none answered
    EXPECT_TRUE(server.wait_silent(10s, server.fake().connections()));
  }
  const auto input_end = Clock::now();
  EXPECT_EQ(h.host.finish(10s), 0);
  const auto exit_after = Clock::now() - input_end;
  EXPECT_LT(exit_after, 5s);
  std::cout << "[figures] silent server " << test::silent_at_name(SilentAt::Quit)
            << ": 4 pooled connections;";
  for (const auto& [cmd, d] : took)
    std::cout << " " << cmd << " answered in " << millis(d) << " ms;";
  std::cout << " host exited " << millis(exit_after) << " ms after its input ended" << std::endl;
}

}  // namespace
}  // namespace sk
