// The git commands of a site's local folder: git_status, git_init, git_pull, git_push and
// git_commit. All run as tasks; git runs on the task's own thread and no lock of the
// application is held meanwhile.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_git_commands(CommandTable& table);

}  // namespace sk
