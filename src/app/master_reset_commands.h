// master_forgot and master_reset: replacing a forgotten master password with a code mailed
// through the vendor's web service. Both run as tasks; master_forgot's mail request blocks its
// task for up to 20 seconds without holding the master lock.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_master_reset_commands(CommandTable& table);

}  // namespace sk
