// The upload and download jobs: their scan steps and their start. An upload scans the local
// folder below each rel and queues one Upload per file, sorted bytewise and once each; a
// download looks each rel up on the server and queues the file it names or walks the folder,
// queuing files as they are found. Start on the main thread; scan steps on the job thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "jobs/job_engine.h"
#include "jobs/job_labels.h"
#include "jobs/job_state.h"
#include "sites/site.h"

namespace sk {

ScanStep upload_scan_step(std::vector<std::string> rels);
ScanStep download_scan_step(std::vector<std::string> rels);

// Starts the job for an already found site, titled job_title(label, rels); answers its id.
uint64_t start_upload_job(const AppHandle& app, const JobState& state, Site site,
                          std::vector<std::string> rels);
uint64_t start_download_job(const AppHandle& app, const JobState& state, Site site,
                            std::vector<std::string> rels);

}  // namespace sk
