// The bodies of the master-password commands: set up, unlock, change, and the status the
// page polls. Hashing and verifying (Argon2) run with no lock held, so the status command on
// the main thread never waits for them; each command takes the master lock only to check that
// the record is still the one it verified against, write it and open the window. Nothing else
// is locked meanwhile. setup_master, unlock_master and change_master hash with Argon2: run
// them on the task pool. read_master_status reads the store once and may run on the main
// thread.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"
#include "master/master_state.h"
#include "secrets/credential_store.h"

namespace sk {

inline constexpr const char* kMasterAlreadySet = "Das Master-Passwort ist bereits eingerichtet";
inline constexpr const char* kNoMaster = "Kein Master-Passwort eingerichtet";
inline constexpr const char* kWrongMaster = "Falsches Master-Passwort";

struct MasterStatus {
  bool configured = false;
  bool unlocked = false;
  std::string email;  // in clear while unlocked, masked while locked, empty when unconfigured
};

// The first record: refused when one exists, then the input rules, then the record with the
// hash of `password` and the trimmed `email` is stored and the window opens.
Status setup_master(MasterState& master, CredentialStore& store, const std::string& password,
                    const std::string& email);

// Opens the window when `password` (exactly as entered) verifies against the record.
Status unlock_master(MasterState& master, CredentialStore& store, const std::string& password);

// After `current` verifies: a non-empty `password` replaces the password and an `email` that
// is not empty after trimming replaces the address; what is in force afterwards must meet the
// input rules. Drops a pending reset, stores the record and opens the window. When another
// command changed the password meanwhile, `current` is verified again against the new record
// (a few times at most, then kWrongMaster).
Status change_master(MasterState& master, CredentialStore& store, const std::string& current,
                     const std::optional<std::string>& password,
                     const std::optional<std::string>& email);

// Whether a record exists and the window is open (an ended window is cleared, an open one is
// not extended), with the address to show. A record in a locked keyring exists (no address is
// shown); while the keyring cannot be reached, the status keeps what it last saw, and before
// anything was seen it fails with the keyring's text.
Result<MasterStatus> read_master_status(MasterState& master, CredentialStore& store);

// The compact JSON object with the keys in the order of the struct.
std::string master_status_json(const MasterStatus& status);

}  // namespace sk
