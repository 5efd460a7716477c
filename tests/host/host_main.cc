// stagekeeper-host: the real dispatcher behind JSON lines, for tests that drive the back end
// from outside exactly as the page does.
//   in:  {"id": <number>, "cmd": "<command>", "args": <value>}   one per line
//   out: {"id": <same>, "ok": <answer>} | {"id": <same>, "err": "<text>"}
//        {"event": "<name>", "payload": <payload>}
// At the end of the input it waits for every answer and every running job, then exits 0.
// It owns its data folder while it runs: on a folder that another process holds it exits 1 at
// once, with the reason on standard error.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/data_dir_claim.h"
#include "app/dispatcher.h"
#include "app/startup_state.h"
#include "core/debug_log.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

// Serialises whole lines on stdout.
class LineOut {
 public:
  void write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mu_;
};

// The host's main thread: a queue of closures run in order, plus the bookkeeping that tells
// when the input has ended and nothing is outstanding.
class HostLoop : public MainThread {
 public:
  bool post(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back(std::move(task));
    }
    cv_.notify_all();
    return true;
  }
  void begin_request() {
    std::lock_guard<std::mutex> lock(mu_);
    ++outstanding_;
  }
  void end_request() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      --outstanding_;
    }
    cv_.notify_all();
  }
  void end_of_input() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      input_done_ = true;
    }
    cv_.notify_all();
  }
  // Runs tasks until the input ended and `idle()` holds with nothing queued or outstanding.
  void run(const std::function<bool()>& jobs_idle) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait_for(lock, std::chrono::milliseconds(50),
                   [this] { return !queue_.empty() || (input_done_ && outstanding_ == 0); });
      while (!queue_.empty()) {
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
      if (input_done_ && outstanding_ == 0 && queue_.empty()) {
        lock.unlock();
        bool idle = jobs_idle();
        lock.lock();
        if (idle && queue_.empty() && outstanding_ == 0) return;
        // Jobs still run: look again shortly instead of spinning on the satisfied wait above.
        cv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !queue_.empty(); });
      }
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;  // guarded by mu_
  int outstanding_ = 0;                      // guarded by mu_
  bool input_done_ = false;                  // guarded by mu_
};

class LineEvents : public EventSink {
 public:
  explicit LineEvents(std::shared_ptr<LineOut> out) : out_(std::move(out)) {}
  void emit(const std::string& name, const std::string& payload_json) override {
    out_->write("{\"event\":" + json_string(name) + ",\"payload\":" + payload_json + "}");
  }

 private:
  std::shared_ptr<LineOut> out_;
};

// The host has no windows; every request is answered as done.
class NoWindows : public Windows {
 public:
  bool center(const std::string&) override { return true; }
  bool show(const std::string&) override { return true; }
  bool focus(const std::string&) override { return true; }
  bool close(const std::string&) override { return true; }
};

void handle_line(const AppHandle& app, const BackendState* state, HostLoop& loop, LineOut& out,
                 const std::string& line) {
  auto parsed = parse_json(line);
  if (!parsed || !parsed->is_object() || !parsed->contains("id") || !(*parsed)["id"].is_number() ||
      !parsed->contains("cmd") || !(*parsed)["cmd"].is_string()) {
    std::string why =
        parsed ? "expected an object with a numeric \"id\" and a string \"cmd\"" : parsed.error();
    out.write("{\"id\":null,\"err\":" + json_string(why) + "}");
    return;
  }
  const std::string id = (*parsed)["id"].dump();
  Request request;
  request.command = (*parsed)["cmd"].get<std::string>();
  request.payload = parsed->contains("args") ? (*parsed)["args"] : nlohmann::json(nullptr);
  loop.begin_request();
  auto reply = [id, &loop, &out](Result<std::string> answer) {
    if (answer) {
      out.write("{\"id\":" + id + ",\"ok\":" + *answer + "}");
    } else {
      out.write("{\"id\":" + id + ",\"err\":" + json_string(answer.error()) + "}");
    }
    loop.end_request();
  };
  const std::string name = request.command;
  if (!invoke_handler(app, state, std::move(request), reply)) {
    reply(fail(command_not_found(name)));
  }
}

int run_host() {
  auto data_dir = resolve_data_dir();
  if (!data_dir) {
    std::fprintf(stderr, "stagekeeper-host: %s\n", data_dir.error().c_str());
    return 1;
  }
  auto claim = claim_data_dir(*data_dir);
  if (!claim || claim->in_use) {
    std::string why = claim ? data_dir_in_use_text(*data_dir) : claim.error();
    std::fprintf(stderr, "stagekeeper-host: %s\n", why.c_str());
    return 1;
  }
  auto state = prepare_backend_state(*data_dir, make_secret_service_store());
  if (!state) {
    std::fprintf(stderr, "stagekeeper-host: %s\n", state.error().c_str());
    return 1;
  }
  auto out = std::make_shared<LineOut>();
  auto loop = std::make_shared<HostLoop>();
  AppHandle app;
  app.main_thread = loop;
  app.events = std::make_shared<LineEvents>(out);
  app.windows = std::make_shared<NoWindows>();
  app.tasks = std::make_shared<TaskPool>(std::thread::hardware_concurrency() + 2);
  const BackendState* st = &*state;

  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      loop->post([&, line] { handle_line(app, st, *loop, *out, line); });
    }
    loop->end_of_input();
  });
  loop->run([&] {
    MutexLock lock(st->jobs->lock);
    return st->jobs->running.empty();
  });
  reader.join();
  app.tasks->wait_idle();
  return 0;
}

}  // namespace
}  // namespace sk

int main() {
  sk::start_debug_log();  // debug lines on standard error, never among the answers
  return sk::run_host();
}
