// check_update: whether the vendor's web service offers a newer version. Runs as a task; the
// network exchange blocks that task's thread for at most 10 seconds.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_update_commands(CommandTable& table);

}  // namespace sk
