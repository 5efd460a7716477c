// The sync job: carries out a synchronisation chosen in the compare view. Its scan step
// queues the requested deletes, then the uploads, then finds the requested downloads with
// one remote walk from their common parent folder. Start on the main thread; the scan step
// runs on the job's thread.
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

struct SyncRequest {
  std::vector<std::string> uploads;    // local rel to the same remote rel
  std::vector<std::string> downloads;  // remote rel to the same local rel
  std::vector<SyncDelete> deletes;
};

// "Synchronisieren: {uploads} ↑ · {downloads} ↓", with " · {deletes} ✕" when there are
// deletes; the lists are counted as sent, duplicates included.
std::string sync_job_title(const SyncRequest& request);

// Deletes (DeleteLocal for the side "local", else DeleteRemote), uploads, and a Download for
// every file of the walk whose path is one of `downloads`. The walk lists folders over the
// site's transfer connections; a cancel ends it. Each folder it cannot read is a job error,
// and each requested download below one counts as failed.
ScanStep sync_scan_step(SyncRequest request);

// Starts the job for an already found site; answers its id.
uint64_t start_sync_job(const AppHandle& app, const JobState& state, Site site,
                        SyncRequest request);

}  // namespace sk
