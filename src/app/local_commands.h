// The page's commands for the local side of a site and the editor's file access:
// local_list, local_delete, local_rename, local_mkdir, local_path, reveal_path, open_folder,
// file_read and file_write. All run on the main thread except local_delete, a task.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_local_commands(CommandTable& table);

}  // namespace sk
