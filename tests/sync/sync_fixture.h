// SyncFixture: a site "s1" whose local folder is a temporary folder and whose remote root is
// the folder "www" of a real pyftpdlib server, saved through the dispatcher with its
// password. Verbs put files with known sizes and times on either side and read or write the
// site's sync history. Remote times come from the server's LIST lines, which show only the
// day for files older than half a year: remote files are therefore dated at midnight UTC.
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/file_write.h"
#include "core/json_writer.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server.h"
#include "fixtures/temp_dir.h"

namespace sk::test {

namespace fs = std::filesystem;

inline constexpr time_t kRemoteDay = 1672876800;  // 2023-01-05 00:00 UTC
inline constexpr time_t kDay = 86400;

inline std::string Answer(const Result<std::string>& r) {
  return r.ok() ? *r : "error: " + r.error();
}

class SyncFixture : public ::testing::Test {
 protected:
  SyncFixture() = default;
  // A server whose clock runs ahead by the seconds written in `clock_file`.
  explicit SyncFixture(const fs::path& clock_file) : server(FtpServerOptions{}, clock_file) {}
  // A server started with `options`.
  explicit SyncFixture(FtpServerOptions options) : server(std::move(options)) {}

  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    fs::create_directories(server.home() / "www");
    ASSERT_EQ(save_site().rfind("{", 0), 0u);
  }
  void TearDown() override {
    EXPECT_TRUE(no_jobs_running(std::chrono::seconds(60))) << "a job outlived its test";
    h.app().tasks->wait_idle();
  }

  // Saves the site again with `exclude` as its exclusion rules.
  std::string save_site(const std::vector<std::string>& exclude = {}) {
    JsonWriter w;
    w.begin_object().key("site").begin_object();
    w.member("id", "s1").member("name", "Kunde").member("localPath", local_root().string());
    w.member("host", "127.0.0.1").member("port", uint64_t{server.port()});
    w.member("user", server.options().user).member("remotePath", "www");
    w.member("passive", true).member("exclude", exclude);
    w.end_object().member("password", server.options().password).end_object();
    return Answer(h.call("site_save", w.text()));
  }

  const fs::path& local_root() const { return local_.path(); }
  fs::path local(const std::string& rel) const { return local_root() / rel; }
  fs::path remote(const std::string& rel) const { return server.home() / "www" / rel; }

  static void put(const fs::path& path, const std::string& content, time_t mtime) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    set_time(path, mtime);
  }
  static void set_time(const fs::path& path, time_t mtime) {
    struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
  }
  void local_file(const std::string& rel, const std::string& content, time_t mtime) {
    put(local(rel), content, mtime);
  }
  void remote_file(const std::string& rel, const std::string& content, time_t mtime = kRemoteDay) {
    put(remote(rel), content, mtime);
  }

  fs::path history_path() const { return h.data_dir() / "sync" / "s1.json"; }
  void write_history(const std::string& text) {
    fs::create_directories(history_path().parent_path());
    std::ofstream(history_path(), std::ios::binary | std::ios::trunc) << text;
  }
  nlohmann::json history() const {
    auto text = read_file(history_path());
    if (!text) return nlohmann::json("missing: " + text.error());
    return nlohmann::json::parse(*text, nullptr, false);
  }

  std::string call(const std::string& command, const std::string& args) {
    return Answer(h.call(command, args));
  }
  std::string compare(const std::string& rel_member = "") {
    return call("sync_compare", R"({"siteId":"s1")" + rel_member + "}");
  }
  // The status of every row of a comparison, in answer order.
  std::vector<std::pair<std::string, std::string>> statuses(const std::string& rel_member = "") {
    const std::string answer = compare(rel_member);
    auto rows = nlohmann::json::parse(answer, nullptr, false);
    std::vector<std::pair<std::string, std::string>> out;
    if (!rows.is_array()) {
      ADD_FAILURE() << answer;
      return out;
    }
    for (const auto& row : rows) out.emplace_back(row["rel"], row["status"]);
    return out;
  }
  // The payloads of the "progress" events so far.
  std::vector<std::string> progress_events() const {
    std::vector<std::string> out;
    for (const auto& [name, payload] : h.events->events()) {
      if (name == "progress") out.push_back(payload);
    }
    return out;
  }

  // Starts a job with `command` and answers its id (0 when the command failed).
  uint64_t start(const std::string& command, const std::string& args) {
    const std::string id = h.ok(command, args);
    return id.empty() ? 0 : std::stoull(id);
  }
  // The final "job" event of job `id`, once the job has also left the registry; null when
  // it did not come within a minute.
  nlohmann::json final_event(uint64_t id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& [name, payload] : h.events->events()) {
        if (name != "job") continue;
        auto event = nlohmann::json::parse(payload);
        const std::string state = event["state"];
        if (event["id"] == id && state != "scan" && state != "running" &&
            no_jobs_running(std::chrono::seconds(10)))
          return event;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "job " << id << " sent no final event";
    return nullptr;
  }
  // Runs a job to its end and answers its final event.
  nlohmann::json run_job(const std::string& command, const std::string& args) {
    const uint64_t id = start(command, args);
    return id ? final_event(id) : nlohmann::json(nullptr);
  }
  bool no_jobs_running(std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      {
        MutexLock hold(h.state().jobs->lock);
        if (h.state().jobs->running.empty()) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  FtpServerProcess server;
  CommandHarness h;

 private:
  TempDir local_;
};

}  // namespace sk::test
