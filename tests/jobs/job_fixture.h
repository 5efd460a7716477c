// Helpers for the job tests: a command harness with one site stored in its state, the site's
// local folder, and bounded waits for a job's final "job" event and for the registry to empty.
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/file_write.h"
#include "fixtures/command_harness.h"
#include "fixtures/temp_dir.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk::test {

namespace fs = std::filesystem;

inline void write_file_at(const fs::path& path, const std::string& content,
                          time_t mtime = 1700000000) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
  ::utimes(path.c_str(), times);
}

inline std::string file_text(const fs::path& path) {
  auto text = read_file(path);
  return text ? *text : "<missing>";
}

class JobHarness {
 public:
  // Stores `site` (its localPath set to this harness's folder when empty) with `password`.
  void add_site(Site site, const std::string& password) {
    if (site.localPath.empty()) site.localPath = local.path().string();
    MutexLock hold(h.state().sites->lock);
    h.state().sites->sites.push_back(site);
    if (!password.empty()) (void)store_password(*h.state().secrets, site.id, password);
  }

  // The events called `name`, payloads parsed, in order.
  std::vector<nlohmann::json> events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const auto& [n, payload] : h.events->events()) {
      if (n == name) out.push_back(nlohmann::json::parse(payload));
    }
    return out;
  }

  // The raw text of job `id`'s final event, once it was sent and the job left the registry.
  std::optional<std::string> final_event(uint64_t id,
                                         std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& [n, payload] : h.events->events()) {
        if (n != "job") continue;
        auto p = nlohmann::json::parse(payload);
        const std::string state = p["state"];
        if (p["id"] == id && (state == "done" || state == "error" || state == "cancelled")) {
          if (wait_registry_empty(deadline)) return payload;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  std::optional<nlohmann::json> final_json(uint64_t id) {
    auto text = final_event(id);
    if (!text) return std::nullopt;
    return nlohmann::json::parse(*text);
  }

  // Starts `command` and answers the job id (0 when the command failed).
  uint64_t start(const std::string& command, const std::string& args) {
    const std::string id = h.ok(command, args);
    return id.empty() ? 0 : std::stoull(id);
  }

  // Runs `command` to its end and answers its final event (none when it did not start or end).
  std::optional<nlohmann::json> run_job(const std::string& command, const std::string& args) {
    const uint64_t id = start(command, args);
    return id ? final_json(id) : std::nullopt;
  }

  bool wait_registry_empty(std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
      {
        MutexLock hold(h.state().jobs->lock);
        if (h.state().jobs->running.empty()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ~JobHarness() {
    if (!wait_registry_empty(std::chrono::steady_clock::now() + std::chrono::seconds(60))) {
      ADD_FAILURE() << "a job was still running at the end of the test";
    }
    h.app().tasks->wait_idle();
  }

  TempDir local;
  CommandHarness h;
};

}  // namespace sk::test
