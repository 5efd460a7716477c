// local_task: the copy of one local file for the copy and drop jobs: missing parent folders
// are created and the file is written whole (a new hidden ".twpart" file of its own beside
// the target, renamed over it), keeping the source's modification time and permission bits.
// No cancel check inside. Job worker threads; blocks on the file system.
#pragma once

#include <string>

#include "core/result.h"
#include "jobs/job_control.h"
#include "local/site_root.h"

namespace sk {

// Copies the open file `source` to `target_rel` beneath the site folder `root`, replacing it
// (a link at that name as the link), and adds the bytes copied to the job's byte count at
// once. A link on the way that leads out of the site fails with outside_site_error; other
// errors are the system's text.
Status local_task(JobControl& control, int source, const SiteRoot& root,
                  const std::string& target_rel);

}  // namespace sk
