// The credential store: every secret of the application (site FTP passwords, login passwords,
// the master record) lives here under the service "tw-stagekeeper" and a key, never in a file
// of ours. CredentialStore is the seam: the Secret Service backend in the product, an
// in-memory one in unit tests. Backends must be safe to call from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace sk {

inline constexpr const char* kCredentialService = "tw-stagekeeper";
inline constexpr const char* kMasterKey = "__master__";

// What a read found. `Missing` (no such entry) and `Unavailable` (the store could not be
// reached or refused) are told apart, although the callers of read_password fold both.
struct SecretLookup {
  enum class Kind { Found, Missing, Unavailable };
  Kind kind = Kind::Missing;
  std::string secret;  // when Found
  std::string error;   // when Unavailable: the store's own text
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual SecretLookup read(const std::string& key) = 0;
  // Creates or replaces the entry. The error is the store's text, without prefix.
  virtual Status write(const std::string& key, const std::string& secret) = 0;
  // Removes the entry; a missing entry is not an error.
  virtual Status remove(const std::string& key) = 0;
};

// The product's store: the freedesktop Secret Service through libsecret.
std::shared_ptr<CredentialStore> make_secret_service_store();

// A store that keeps entries in memory, for unit tests.
std::shared_ptr<CredentialStore> make_memory_store();

// The secret under `key`, or none on every failure (limits, missing entry, store unreachable,
// an undecodable secret). Nothing is reported.
std::optional<std::string> read_password(CredentialStore& store, const std::string& key);

// Stores `secret` under `key`. Fails with the limit text for an over-long key, or with
// "Passwort speichern fehlgeschlagen: {}" when the write fails.
Status store_password(CredentialStore& store, const std::string& key, const std::string& secret);

// Deletes the entry under `key`; every failure is ignored.
void delete_secret(CredentialStore& store, const std::string& key);

}  // namespace sk
