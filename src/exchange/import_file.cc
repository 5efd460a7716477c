/*
 * Opens an encrypted export text and merges its sites into an existing list. open_export_text
 * checks the envelope, derives the key, decrypts and parses; merge_export_sites then takes the
 * resulting payload, matches each entry to a site by id or folder, and updates the credential
 * store before the list. A store failure ends the merge, but entries merged earlier stay.
 */
#include "exchange/import_file.h"

#include <algorithm>

#include "core/base64.h"
#include "core/uuid.h"
#include "exchange/export_crypto.h"
#include "exchange/export_envelope.h"
#include "secrets/wipe.h"
#include "sites/site_list.h"
#include "sites/site_secrets.h"

namespace sk {
namespace {

bool names_a_credential(const std::string& id) {
  return !id.empty() && is_acceptable_record_id(id);
}

bool brings_password(const ExportSite& entry) {
  // An empty password counts as none, so it never overwrites a stored one.
  return entry.password && !entry.password->empty();
}

// Stores the entry's secrets under `id` and sets the flags of what was stored.
Status store_secrets(Site& record, const ExportSite& entry, const std::string& id,
                     CredentialStore& store) {
  if (brings_password(entry)) {
    if (auto st = store_password(store, id, *entry.password); !st) return st;
    record.hasPassword = true;
  }
  if (entry.login_passwords.empty()) return {};
  // Driven by the record's logins: a password whose id matches no login is ignored, and of
  // repeated ids the first one counts.
  for (Login& login : record.logins) {
    auto it = std::find_if(entry.login_passwords.begin(), entry.login_passwords.end(),
                           [&](const auto& member) { return member.first == login.id; });
    if (it == entry.login_passwords.end()) continue;
    if (auto st = store_password(store, login_secret_key(id, login.id), it->second); !st) return st;
    login.hasPassword = true;
  }
  return {};
}

}  // namespace

Result<ExportPayload> open_export_text(std::string_view text, std::string_view password) {
  auto envelope = parse_export_envelope(text);
  if (!envelope) return fail(kNotAnExportFile);
  if (envelope->format != kExportFormat || envelope->kdf.alg != "argon2id")
    return fail(kNotAnExportFile);
  // Tested before the costly key derivation and only for a higher number, so a newer file gets its
  // own message whatever the password.
  if (envelope->version > kExportVersion) return fail(kExportFromNewerVersion);
  auto key = derive_export_key(password, envelope->kdf);
  if (!key) return std::move(key).take_error();
  auto nonce = base64_decode(envelope->nonce);
  if (!nonce) return fail(kExportDamaged);
  auto data = base64_decode(envelope->data);
  if (!data) return fail(kExportDamaged);
  // open_export_payload requires this length from its caller.
  if (nonce->size() != kExportNonceSize) return fail(kExportDamaged);
  auto plaintext = open_export_payload(*key, *nonce, *data);
  if (!plaintext) return std::move(plaintext).take_error();
  auto payload = parse_export_payload(*plaintext);
  // Wiped before the parse result is examined, so damaged content is covered as well.
  wipe_secret(*plaintext);
  if (!payload) return fail(kExportDamaged);
  return payload;
}

MergeOutcome merge_export_sites(std::vector<Site>& sites, const ExportPayload& payload,
                                CredentialStore& store) {
  MergeOutcome out;
  for (const ExportSite& entry : payload.sites) {
    if (!has_usable_values(entry.site)) {
      ++out.counts.skipped;
      continue;
    }
    Site record = entry.site;
    std::optional<size_t> target;
    if (names_a_credential(record.id)) {
      target = find_site_index_by_id(sites, record.id);
    } else {
      record.id = new_uuid_v4();
    }
    // The folder is the second criterion, used when the id found nothing. The search includes
    // entries added by this merge, so a site listed twice in the payload counts once as added and
    // once as updated.
    if (!target) target = find_site_index_by_path(sites, record.localPath);
    // The existing site keeps its id: if the file says "a" but the folder belongs to "b", the
    // secrets are stored under "b".
    if (target) record.id = sites[*target].id;
    if (target && !same_ftp_account(sites[*target], record) && !brings_password(entry)) {
      // The stored password was given for the old server; it must not reach the new one.
      if (auto st = store.remove(record.id); !st) {
        out.failure = std::move(st).take_error();
        break;
      }
      record.hasPassword = false;
    }
    // Secrets go first, so a failure leaves this entry's place in the list untouched.
    if (auto st = store_secrets(record, entry, record.id, store); !st) {
      out.failure = std::move(st).take_error();
      break;
    }
    if (target) {
      sites[*target] = std::move(record);
      // The id is read from the list because `record` has just been moved from.
      out.replaced_ids.push_back(sites[*target].id);
      ++out.counts.updated;
    } else {
      sites.push_back(std::move(record));
      ++out.counts.added;
    }
  }
  sort_sites(sites);  // also after a failure: the list always stands in its order
  return out;
}

}  // namespace sk
