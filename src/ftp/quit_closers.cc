/*
 * Closes batches of sessions on background threads and keeps each thread's handle until it is
 * joined. A batch thread sets its shared flag as its last step. The next non-empty close_all joins
 * the flagged threads, and wait_all joins whatever is left.
 */
#include "ftp/quit_closers.h"

#include "core/mutex.h"

#include <utility>

#include "core/debug_log.h"
#include "core/thread_join.h"

namespace sk {

namespace {

void quit_batch(std::vector<std::unique_ptr<FtpSession>>& sessions,
                std::chrono::steady_clock::time_point deadline) {
  std::vector<bool> sent;
  sent.reserve(sessions.size());
  for (auto& s : sessions) {
    FtpStatus quit = s->send_quit(deadline);
    if (!quit.ok())
      debug_log(
          [&] { return s->log_tag() + " closed without QUIT: " + ftp_error_text(quit.error()); });
    sent.push_back(quit.ok());
  }
  for (size_t i = 0; i < sessions.size(); ++i) {
    // A session whose QUIT could not be sent has no reply coming, so reading from it would only
    // use up the shared deadline.
    if (!sent[i]) continue;
    FtpStatus reply = sessions[i]->read_quit_reply(deadline);
    if (!reply.ok())
      debug_log([&] {
        return sessions[i]->log_tag() + " QUIT not answered: " + ftp_error_text(reply.error());
      });
  }
  sessions.clear();
}

}  // namespace

QuitClosers::~QuitClosers() {
  wait_all();
}

void QuitClosers::close_all(std::vector<std::unique_ptr<FtpSession>> sessions,
                            std::chrono::milliseconds bound) {
  if (sessions.empty()) return;
  // Fixed before the thread starts, so a slow thread start counts against `bound`.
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
    // Handles are moved out under the lock and joined after it is released, so a concurrent
    // close_all is not held up by the joins.
    for (auto& c : closers_) threads.push_back(std::move(c.thread));
    closers_.clear();
  }
  join_all(threads);
}

}  // namespace sk
