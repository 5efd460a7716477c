// JobControl: the part of a job that the commands and all of the job's threads share: the
// cancel flag and the count of bytes moved. Both are atomics, read and written on every
// chunk without a lock; any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace sk {

struct JobControl {
  std::atomic<uint64_t> byte_count{0};  // only grows; a retried transfer adds its bytes again
  std::atomic<bool> cancelled{false};   // set by a cancel command, never cleared

  bool is_cancelled() const { return cancelled.load(); }
  void add_bytes(uint64_t n) { byte_count.fetch_add(n); }
};

}  // namespace sk
