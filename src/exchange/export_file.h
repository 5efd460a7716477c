// Writing an export file: the payload of the chosen sites with their stored secrets, sealed
// with a key from the export password, in the clear-text envelope, written whole with mode
// 0600. Blocking (Argon2id takes 64 MiB and a noticeable moment): call it on a worker thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "exchange/export_payload.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

inline constexpr const char* kExportPasswordTooShort =
    "Das Export-Passwort muss mindestens 8 Zeichen lang sein";

// The payload of `sites` (in their order): each site's password and the passwords of its
// logins as the store has them (none where none is stored). A keyring that cannot be read
// fails the whole payload with its text (read_secret), so no export silently lacks a password.
Result<ExportPayload> collect_export_payload(const std::vector<Site>& sites, CredentialStore& store,
                                             std::string exported_at);

// The file text for `payload`, sealed with the given 16-byte salt and 12-byte nonce and the
// costs this system writes (m 65536, t 3, p 1).
Result<std::string> seal_export(const ExportPayload& payload, std::string_view password,
                                std::string_view salt, std::string_view nonce);

// The file text for `sites`: password length checked (at least 8 characters), secrets read,
// fresh salt and nonce drawn.
Result<std::string> build_export_envelope(const std::vector<Site>& sites, std::string_view password,
                                          CredentialStore& store);

// Writes `text` as the whole file at `path` with mode 0600: a temporary file in the same
// folder renamed over it, so a failure leaves an earlier file intact; where the folder
// refuses new files, the file itself is rewritten. The error is "{path}: {system text}".
Status write_export_file(const std::string& path, std::string_view text);

// build_export_envelope, then write_export_file; the number of sites written.
Result<uint64_t> export_sites_to_file(const std::vector<Site>& sites, const std::string& path,
                                      std::string_view password, CredentialStore& store);

}  // namespace sk
