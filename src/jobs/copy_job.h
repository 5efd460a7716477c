// The copy job: copies items of a site to a folder on the same side or on the other side.
// Its scan step builds the whole plan first (the destination's names, the name of every
// item, the refusal of a folder copied into itself, the folder scans and the target
// folders) and queues its tasks only when the plan stands. Start on the main thread; the
// scan step runs on the job's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "jobs/job_engine.h"
#include "jobs/job_state.h"
#include "sites/site.h"
#include "sync/request_records.h"

namespace sk {

struct CopyRequest {
  bool from_remote = false;  // the side text was exactly "remote"
  bool to_remote = false;
  std::vector<CopyItem> items;
  std::string dest;  // the destination folder on the `to` side; "" for the site root
};

// "Herunterladen" (remote to local), "Hochladen" (local to remote) or "Kopieren".
const char* copy_label(const CopyRequest& request);

// The plan's scan step. A copy on the same side into the folder that holds the item gets
// the first copy_name not yet taken there; every other copy keeps its name and replaces
// what has it. Errors end the step before anything is queued.
ScanStep copy_scan_step(CopyRequest request);

// Starts the job for an already found site, titled job_title(label, the items' rels).
uint64_t start_copy_job(const AppHandle& app, const JobState& state, Site site,
                        CopyRequest request);

}  // namespace sk
