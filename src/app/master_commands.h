// The master-password commands: master_status, master_lock, ftp_password and login_password
// run on the main thread and hold the master lock only briefly; master_setup, master_unlock
// and master_change run as tasks, hash and verify with no lock held and take the master lock
// only to write the record and open the window. ftp_password and login_password refuse a
// site id that cannot name a credential with "Ungültige ID".
#pragma once

#include "app/command_table.h"

namespace sk {

inline constexpr const char* kNoPasswordStored = "Kein Passwort gespeichert";

void add_master_commands(CommandTable& table);

}  // namespace sk
