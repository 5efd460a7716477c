// QuitClosers: the threads that say goodbye to sessions taken out of a pool. Each batch gets
// one thread, which sends QUIT on all its sessions before it reads any answer, waits for the
// answers (221 expected, every outcome ignored) up to one deadline for the whole batch and
// closes the sessions. Callers never wait for that. Thread-safe; the destructor joins the
// threads, each of which ends by its deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/mutex.h"
#include "ftp/session.h"

namespace sk {

class QuitClosers {
 public:
  QuitClosers() = default;
  ~QuitClosers();
  QuitClosers(const QuitClosers&) = delete;
  QuitClosers& operator=(const QuitClosers&) = delete;

  // Starts a thread that quits and closes `sessions` within `bound` from now. Threads of
  // earlier batches that have ended are joined first.
  void close_all(std::vector<std::unique_ptr<FtpSession>> sessions,
                 std::chrono::milliseconds bound);
  // Waits until every batch started so far is closed.
  void wait_all();

 private:
  struct Closer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  Mutex lock_;
  std::vector<Closer> closers_ SK_GUARDED_BY(lock_);
};

}  // namespace sk
