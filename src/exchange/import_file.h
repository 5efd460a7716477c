// Reading an export file back: the file's text, the payload decrypted with the export password
// (each refusal with its own text, in a fixed order), and the merge of its sites into a site
// list with their secrets written to the credential store. open_export_text derives the key
// and takes no lock: call it on a worker thread before the site-list lock is taken. The caller
// holds that lock around merge_export_sites only and saves the list afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "exchange/export_payload.h"
#include "exchange/import_result.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

// The payload of an export file's text: "Keine gültige StageKeeper-Exportdatei" for anything
// but an envelope of our format, "Die Exportdatei stammt aus einer neueren Version" above
// version 1, the key-derivation texts, "Exportdatei beschädigt" for bad Base64, a nonce that is
// not 12 bytes or an unreadable payload, "Falsches Passwort oder beschädigte Datei" when the
// data does not authenticate.
Result<ExportPayload> open_export_text(std::string_view text, std::string_view password);

struct MergeOutcome {
  ImportResult counts;                    // "skipped" stays 0
  std::vector<std::string> replaced_ids;  // sites whose stored record was replaced
  std::optional<Error> failure;  // a credential write that failed; later entries not merged
};

// Merges the payload's sites into `sites` in file order: a site with the same id (or, failing
// that, the same normalised local folder) is replaced in place and keeps its id, any other is
// appended. An id that cannot name a credential (empty, "__master__", with ":" or NUL) is
// replaced by a new one and matched by folder only. Passwords are stored under the final ids.
// A replaced site whose host, port or user changes loses its stored password (and
// `hasPassword`) unless the entry brings a password of its own; a failed removal ends the
// merge like a failed write.
// The list is sorted afterwards, also when a credential write ended the merge.
MergeOutcome merge_export_sites(std::vector<Site>& sites, const ExportPayload& payload,
                                CredentialStore& store);

}  // namespace sk
