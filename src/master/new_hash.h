// The ending that set-up, change and reset of the master password share once the new hash is
// made and the record is checked: store the hash, save the record, open the unlock window.
#pragma once

#include <string>

#include "core/mutex.h"
#include "core/result.h"
#include "master/master_record.h"
#include "master/master_state.h"
#include "secrets/credential_store.h"

namespace sk {

// `record` takes `hash` as its password hash and drops any pending reset; it is saved, and
// the unlock window opens. The caller holds the master lock and has checked that the record
// is still the one it verified against. The error is that of save_stored; the window is then
// left as it was.
Status store_new_hash(MasterState& master, CredentialStore& store, Stored& record, std::string hash)
    SK_REQUIRES(master.lock);

}  // namespace sk
