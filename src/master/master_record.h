// The master record: the hash of the master password, the address that reset codes go to,
// and the pending reset code, kept as compact JSON in the credential-store entry
// "__master__". Plain functions without locks: the master commands call them while they hold
// the master lock (master/master_state.h) for the change and write of the record, and check
// that the record is still the one they verified against. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "secrets/credential_store.h"

namespace sk {

// A reset code that has been mailed and not yet used.
struct Reset {
  std::string hash;     // PHC string of the six-digit code
  int64_t expires = 0;  // last accepted second, Unix time (UTC)
  uint8_t tries = 0;    // wrong codes entered against this reset
};

struct Stored {
  std::string hash;   // PHC string of the master password
  std::string email;  // trimmed of white space
  std::optional<Reset> reset;
};

// The record in `text`. Keys may come in any order, keys of other names are skipped and a
// missing "reset" means none; a missing, repeated or ill-typed "hash", "email" (or "hash",
// "expires", "tries" of a reset), anything after the object, or a hash (of the password or of
// the reset) naming Argon2 costs beyond the bounds of master/phc_string.h makes it unreadable.
// The failure's text is for nobody's eyes.
Result<Stored> read_stored(std::string_view text);

// The record as compact JSON: {"hash":..,"email":..,"reset":null|{"hash":..,"expires":..,
// "tries":..}}.
std::string stored_json(const Stored& record);

// The record in the store, or none when the entry is missing or does not parse; the keyring's
// error (read_secret) when the store cannot be read, which says nothing about whether a record
// exists. The master password is configured exactly when this finds a record.
Result<std::optional<Stored>> load_master(CredentialStore& store);

// load_master for a command that needs the record: none fails with `missing`.
Result<Stored> require_master(CredentialStore& store, const char* missing);

// Replaces the entry with `record`. The error is that of store_password.
Status save_stored(CredentialStore& store, const Stored& record);

}  // namespace sk
