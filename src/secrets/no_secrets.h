// NoSecrets: a credential store that holds nothing. Every read finds no entry; writes and
// removals are refused. It is handed to a connection that must not use any stored password
// (one aimed at a server other than the one the password was stored for). Stateless; any
// thread.
#pragma once

#include <string>

#include "secrets/credential_store.h"

namespace sk {

class NoSecrets final : public CredentialStore {
 public:
  SecretLookup read(const std::string&) override { return {SecretLookup::Kind::Missing, "", ""}; }
  Status write(const std::string&, const std::string&) override {
    return fail(store_failure_text("no secrets are kept here"));
  }
  Status remove(const std::string&) override { return {}; }
};

}  // namespace sk
