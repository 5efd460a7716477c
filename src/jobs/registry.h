// JobRegistry: the running jobs of the process, by id. Ids come from an atomic counter and are
// never reused: the first job has id 1. The map is guarded by `lock`, never held across I/O.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "core/mutex.h"

namespace sk {

struct JobControl;  // a job's shared cancel flag and byte count; see jobs/job_control.h

struct JobRegistry {
  std::atomic<uint64_t> counter{0};
  Mutex lock;
  std::map<uint64_t, std::shared_ptr<JobControl>> running SK_GUARDED_BY(lock);

  uint64_t next_id() { return counter.fetch_add(1) + 1; }
};

}  // namespace sk
