#include "ftp/quit_closers.h"

#include "core/mutex.h"

#include <utility>

namespace sk {

namespace {

void quit_batch(std::vector<std::unique_ptr<FtpSession>>& sessions,
                std::chrono::steady_clock::time_point deadline) {
  std::vector<bool> sent;
  sent.reserve(sessions.size());
  for (auto& s : sessions) sent.push_back(s->send_quit(deadline).ok());
  for (size_t i = 0; i < sessions.size(); ++i) {
    if (sent[i]) (void)sessions[i]->read_quit_reply(deadline);
  }
  sessions.clear();
}

void join_all(std::vector<std::thread>& threads) {
  for (auto& t : threads) t.join();
}

}  // namespace

QuitClosers::~QuitClosers() {
  wait_all();
}

void QuitClosers::close_all(std::vector<std::unique_ptr<FtpSession>> sessions,
                            std::chrono::milliseconds bound) {
  if (sessions.empty()) return;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([sessions = std::move(sessions), deadline, ended]() mutable {
    quit_batch(sessions, deadline);
    ended->store(true);
  });
  std::vector<std::thread> finished;
  {
    MutexLock hold(lock_);
    std::vector<Closer> running;
    for (auto& c : closers_) {
      if (c.ended->load()) {
        finished.push_back(std::move(c.thread));
      } else {
        running.push_back(std::move(c));
      }
    }
    running.push_back({std::move(thread), std::move(ended)});
    closers_ = std::move(running);
  }
  join_all(finished);  // each has ended already
}

void QuitClosers::wait_all() {
  std::vector<std::thread> threads;
  {
    MutexLock hold(lock_);
    for (auto& c : closers_) threads.push_back(std::move(c.thread));
    closers_.clear();
  }
  join_all(threads);
}

}  // namespace sk
