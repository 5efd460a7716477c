// The drop job: files and folders dropped from the desktop onto a pane arrive as absolute
// local paths and are uploaded (server pane) or copied into the site folder (local pane).
// Start on the main thread; the scan step runs on the job's thread and reads only the local
// file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "jobs/job_engine.h"
#include "jobs/job_state.h"
#include "sites/site.h"

namespace sk {

// One file found by the scan: its absolute path and its target rel inside the site.
struct DropItem {
  std::string source;
  std::string target;
};

struct DropRequest {
  std::vector<std::string> paths;  // as the page sent them
  bool to_remote = false;          // the side text was exactly "remote"
  std::string dest;                // the folder inside the site; "" for the root
};

// True when `path` lies in the site folder `local_path` or is that folder: after ".." and
// links are resolved in both, the folder's components lead the path's, compared exactly. So a
// path that reaches the site folder through a link or a ".." lies inside, and a sibling
// whose name merely begins with the folder's name does not.
bool lies_in_site_folder(const std::string& path, const std::string& local_path);

// Appends every file at or below `path` (links followed, excluded names skipped, folders
// walked depth first in listing order) with its target below `dest`. A folder already on the
// walk's own path, reached again through a link, is not entered again. A folder that cannot
// be read ("Ordner nicht lesbar: {path}: {system's text}") and one deeper than the walks'
// depth bound are named in `problems`.
void scan_dropped_paths(const Site& site, const std::string& path, const std::string& dest,
                        std::vector<DropItem>& items, std::vector<std::string>& problems);

// For each dropped path until a cancel: refuses, on the local side, a path inside the site
// folder ("«{path}» liegt bereits im Site-Ordner", then nothing is queued), shows the path
// in `scanDir` and scans it; then queues UploadPath or CopyPath for every item gathered.
ScanStep drop_scan_step(DropRequest request);

// Starts the job for an already found site, titled job_title("Hochladen" or "Kopieren", the
// last component of each path); answers its id.
uint64_t start_drop_job(const AppHandle& app, const JobState& state, Site site,
                        DropRequest request);

}  // namespace sk
