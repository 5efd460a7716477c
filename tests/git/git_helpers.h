// Verbs for the git tests: running git for a test's own set-up (bounded by coreutils'
// "timeout"), a bounded wait for work run on another thread, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "git/process.h"
#include "git/program.h"

namespace sk::test {

inline std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

// Runs "git -C dir args..." for set-up and answers its standard output; a failure fails the
// test. git is ended after 30 seconds at the latest.
inline std::string git_in(const std::filesystem::path& dir, std::vector<std::string> args) {
  const char* path = std::getenv("PATH");
  auto timeout = find_program("timeout", {}, path ? path : "");
  if (!timeout) {
    ADD_FAILURE() << "coreutils' timeout not found";
    return {};
  }
  std::vector<std::string> argv = {"timeout", "-s", "KILL", "30", "git", "-C", dir.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessRun run = run_process(*timeout, argv, current_environment());
  EXPECT_EQ(run.stage, ProcessRun::Stage::Finished) << run.reason;
  EXPECT_EQ(run.exit_code, 0) << "git " << args.front() << ": " << run.err;
  return run.out;
}

// Runs `work` on a thread of its own and waits for it at most `limit`; nothing when it did
// not finish in time (the thread is then left to end with the process).
template <class Work>
auto within(std::chrono::seconds limit, Work work) -> std::optional<decltype(work())> {
  using T = decltype(work());
  auto promise = std::make_shared<std::promise<T>>();
  auto done = promise->get_future();
  std::thread([promise, work = std::move(work)]() mutable { promise->set_value(work()); }).detach();
  if (done.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "work did not end in time";
    return std::nullopt;
  }
  return done.get();
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// An executable shell script.
inline void write_script(const std::filesystem::path& file, const std::string& body) {
  write_text(file, "#!/bin/sh\n" + body);
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

}  // namespace sk::test
