// local_task: the copy of one local file for the copy and drop jobs: missing parent folders
// are created and the file is written whole (a new hidden ".twpart" file of its own beside
// the target, renamed over it), keeping the source's modification time and permission bits.
// No cancel check inside. Job worker threads; blocks on the file system.
#pragma once

#include <string>

#include "core/result.h"
#include "jobs/job_control.h"

namespace sk {

// Copies `source` (links followed) to `target`, replacing it, and adds the bytes copied to the
// job's byte count at once. Errors are the system's text.
Status local_task(JobControl& control, const std::string& source, const std::string& target);

}  // namespace sk
