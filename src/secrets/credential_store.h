// The credential store: every secret of the application (site FTP passwords, login passwords,
// the master record) lives here under the service "tw-stagekeeper" and a key, never in a file
// of ours. CredentialStore is the seam: the Secret Service backend in the product, an
// in-memory one in unit tests. Backends must be safe to call from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/master_key.h"
#include "core/result.h"

namespace sk {

inline constexpr const char* kCredentialService = "tw-stagekeeper";

// What a read found: the secret, no such entry (`Missing`), an entry in a locked collection
// that stayed locked (`Locked`), or `Unavailable` (the store could not be reached or refused,
// or the entry holds something that is not UTF-8 text without NUL).
struct SecretLookup {
  enum class Kind { Found, Missing, Unavailable, Locked };
  Kind kind = Kind::Missing;
  std::string secret;  // when Found
  std::string error;   // when Unavailable: unreachable_store_text or store_failure_text
};

// The texts of a keyring that cannot be read where a secret is needed.
inline constexpr const char* kKeyringLockedText = "Schlüsselbund gesperrt";
inline constexpr const char* kKeyringUnreachablePrefix = "Schlüsselbund nicht erreichbar: ";

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual SecretLookup read(const std::string& key) = 0;
  // Creates or replaces the entry. The error is the store's text, without prefix.
  virtual Status write(const std::string& key, const std::string& secret) = 0;
  // Removes the entry; a missing entry is not an error.
  virtual Status remove(const std::string& key) = 0;
};

// The texts a backend gives for its failures, with the store's own message as `detail`:
// "Couldn't access platform secure storage: {}" when the store cannot be reached or is locked,
// "Platform secure storage failure: {}" for every other refusal.
std::string unreachable_store_text(std::string_view detail);
std::string store_failure_text(std::string_view detail);

// The description of one entry, built and checked before any call to the store.
struct CredentialEntry {
  std::string key;      // also the entry's user name
  std::string target;   // "{key}.tw-stagekeeper"
  std::string alias;    // always empty
  std::string comment;  // informational, never read back
};

// "{key}.tw-stagekeeper": the name under which the entry of `key` is known to the store.
std::string credential_target(const std::string& key);

// The entry for `key`, or the limit error, without prefix: "Attribute 'user' is longer than
// platform limit of 513 chars" (and likewise for target, alias and comment), or
// "Invalid argument (os error 22)" for a key holding a NUL or not being UTF-8. Touches no
// stored data.
Result<CredentialEntry> open_credential(const std::string& key);

// The product's store: the freedesktop Secret Service through libsecret. It talks to the
// session bus only and never keeps an entry anywhere else.
std::shared_ptr<CredentialStore> make_secret_service_store();

// A store that keeps entries in memory, for unit tests. secrets/memory_store.h gives one with
// switches that make it fail like an unreachable or refusing store.
std::shared_ptr<CredentialStore> make_memory_store();

// The secret under `key`; none when no entry exists (or the key cannot name one); or, when the
// keyring cannot be read, the error: kKeyringLockedText for a locked collection,
// "Schlüsselbund nicht erreichbar: {}" with the store's message when it cannot be reached, or
// the store's failure text (an undecodable secret, a refusal). A caller that needed the secret
// answers that error and never goes on as if there were none. The caller owns the returned
// copy and should wipe it (wipe_secret) when done.
Result<std::optional<std::string>> read_secret(CredentialStore& store, const std::string& key);

// read_secret with every failure folded into none, each leaving a line in the diagnostic log
// (never the secret): only for callers to whom an unreadable secret means the same as none.
std::optional<std::string> read_password(CredentialStore& store, const std::string& key);

// Stores `secret` under `key`. Fails with the limit text for an over-long key, or with
// "Passwort speichern fehlgeschlagen: {}" when the write fails: a secret of more than 1280
// UTF-16 code units ("Attribute 'password encoded as UTF-16' is longer than platform limit of
// 2560 chars"), a secret holding a NUL or not being UTF-8 ("Invalid argument (os error 22)"),
// or the store's own text.
Status store_password(CredentialStore& store, const std::string& key, const std::string& secret);

// Deletes the entry under `key`; every failure is ignored by the caller and logged
// (core/debug_log.h).
void delete_secret(CredentialStore& store, const std::string& key);

}  // namespace sk
