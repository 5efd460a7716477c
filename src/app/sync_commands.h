// The page's commands for comparing and synchronising a site's two trees and for copying and
// dropping items: sync_compare and sync_mark_same run as tasks; the job starters run on the
// main thread and answer the new job's id at once.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_sync_commands(CommandTable& table);

}  // namespace sk
