// The site and login commands (sites_list, site_save, site_delete, site_set_group,
// login_save, login_delete) and app_ready. All run on the main thread.
#pragma once

#include <string>

#include "app/command_table.h"
#include "sites/site_secrets.h"  // kInvalidId and the id rule the commands apply

namespace sk {

void add_site_commands(CommandTable& table);

}  // namespace sk
