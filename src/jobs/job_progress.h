// JobProgress: a job's progress record, the payload of the event "job", and ProgressRecord,
// the record behind its own lock. The job's threads change it under the lock a few times per
// task (never per chunk); snapshots copy it under the lock and serialise it outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mutex.h"

namespace sk {

struct JobProgress {
  uint64_t id = 0;
  std::string siteId;
  std::string label;
  std::string state = "scan";  // "scan", "running", "cancelled", "error" or "done"
  bool scanning = true;
  std::string scanDir;  // "/" and the folder being scanned; "" when none
  uint64_t total = 0;   // tasks accepted into the queue
  uint64_t done = 0;
  uint64_t failed = 0;               // not counting tasks ended by a cancel
  uint64_t bytes = 0;                // the job's byte count when the snapshot was taken
  std::vector<std::string> current;  // target paths of the tasks being worked on
  std::vector<std::string> errors;   // in the order they arose
  // Not sent: a folder of the job could not be read (whole), so the job cannot be done.
  bool folderFailed = false;
};

struct ProgressRecord {
  Mutex lock;
  JobProgress value SK_GUARDED_BY(lock);

  JobProgress snapshot() {
    MutexLock hold(lock);
    return value;
  }
  void add_error(std::string line) {
    MutexLock hold(lock);
    value.errors.push_back(std::move(line));
  }
  // An error of a folder the job could not read (whole); the job ends as an error.
  void add_folder_error(std::string line) {
    MutexLock hold(lock);
    value.errors.push_back(std::move(line));
    value.folderFailed = true;
  }
};

// The compact JSON object with the keys in the order of the struct (folderFailed left out).
std::string job_progress_json(const JobProgress& progress);

}  // namespace sk
