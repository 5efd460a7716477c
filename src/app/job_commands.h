// The job commands: `upload` and `download` start a transfer job and answer its id at once;
// `cancel_job` and `cancel_all_jobs` set the cancel flags. All run on the main thread.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_job_commands(CommandTable& table);

}  // namespace sk
