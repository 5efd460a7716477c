// The site and login commands (sites_list, site_save, site_delete, site_set_group,
// login_save, login_delete) and app_ready. All run on the main thread.
#pragma once

#include <string>

#include "app/command_table.h"

namespace sk {

inline constexpr const char* kInvalidId = "Ungültige ID";

// A site or login id that may name a credential: not the master key, no ":" and no NUL.
bool is_acceptable_record_id(const std::string& id);

void add_site_commands(CommandTable& table);

}  // namespace sk
