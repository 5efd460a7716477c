// The export and import commands: export_sites and import_sites (tasks: key derivation takes
// a noticeable moment), import_dreamweaver and import_folders (main thread).
#pragma once

#include "app/command_table.h"

namespace sk {

void add_exchange_commands(CommandTable& table);

}  // namespace sk
