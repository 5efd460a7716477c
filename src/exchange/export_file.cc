/*
 * Turns sites and their stored secrets into an encrypted export text and has it written to a path.
 * export_sites_to_file calls build_export_envelope, which checks the password, collects the
 * payload, draws salt and nonce and hands them to seal_export for key derivation, encryption and
 * Base64. Each step stops the export on failure, and the clear-text payload is wiped before the
 * result is returned.
 */
#include "exchange/export_file.h"

#include "core/base64.h"
#include "exchange/export_crypto.h"
#include "exchange/export_envelope.h"
#include "secrets/wipe.h"
#include "sites/site_secrets.h"

namespace sk {
namespace {

constexpr size_t kSaltSize = 16;

// The number of Unicode scalar values of UTF-8 text: every byte that does not continue one.
size_t count_characters(std::string_view text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted: "Schlüss" takes 8 bytes but
  // counts as 7 characters.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
  return n;
}

}  // namespace

Result<ExportPayload> collect_export_payload(const std::vector<Site>& sites, CredentialStore& store,
                                             std::string exported_at) {
  ExportPayload payload;
  payload.exported_at = std::move(exported_at);
  for (const Site& site : sites) {
    ExportSite e;
    e.site = site;
    // An id that cannot name a site's credential would read another secret: none is taken.
    if (!is_acceptable_record_id(site.id)) {
      // The site is still exported, only without secrets.
      payload.sites.push_back(std::move(e));
      continue;
    }
    auto password = read_secret(store, site.id);
    Status unread = password ? Status() : Status(std::move(password).take_error());
    if (password) e.password = std::move(*password);
    for (const Login& login : site.logins) {
      // After the first unreadable secret the remaining logins are passed over instead of
      // returning here, because `e` already holds secrets and must first reach the payload.
      if (!unread.ok() || !is_acceptable_record_id(login.id)) continue;
      auto secret = read_secret(store, login_secret_key(site.id, login.id));
      if (!secret)
        unread = std::move(secret).take_error();
      else if (*secret)
        e.login_passwords.emplace_back(login.id, std::move(**secret));
    }
    // Added before the error check so that the wipe below also covers what was read for this very
    // site.
    payload.sites.push_back(std::move(e));
    // An export without the passwords it should carry would lose them on its import.
    if (!unread.ok()) {
      wipe_export_payload(payload);
      return std::move(unread).take_error();
    }
  }
  return payload;
}

Result<std::string> seal_export(const ExportPayload& payload, std::string_view password,
                                std::string_view salt, std::string_view nonce) {
  ExportEnvelope envelope;
  envelope.kdf.salt = base64_encode(salt);
  // The costs are the defaults of ExportKdf, and the same record goes into the file, so a reader
  // derives the key from identical values. The salt must be set first, as it is taken from this
  // record.
  auto key = derive_export_key(password, envelope.kdf);
  if (!key) return std::move(key).take_error();
  std::string plaintext = write_export_payload(payload);
  auto sealed = seal_export_payload(*key, nonce, plaintext);
  // Wiped before the result is looked at, so a failed encryption leaves no clear text here either.
  wipe_secret(plaintext);
  if (!sealed) return std::move(sealed).take_error();
  envelope.nonce = base64_encode(nonce);
  envelope.data = base64_encode(*sealed);
  return write_export_envelope(envelope);
}

Result<std::string> build_export_envelope(const std::vector<Site>& sites, std::string_view password,
                                          CredentialStore& store) {
  if (count_characters(password) < 8) return fail(kExportPasswordTooShort);
  auto collected = collect_export_payload(sites, store, local_export_time());
  if (!collected) return std::move(collected).take_error();
  ExportPayload& payload = *collected;
  auto salt = export_random_bytes(kSaltSize);
  // Without a salt no nonce is drawn; the failed result is copied, and the chain below reports the
  // salt's error first.
  auto nonce = salt ? export_random_bytes(kExportNonceSize) : salt;
  Result<std::string> text = !salt    ? std::move(salt).take_error()
                             : !nonce ? std::move(nonce).take_error()
                                      : seal_export(payload, password, *salt, *nonce);
  wipe_export_payload(payload);
  return text;
}

Result<uint64_t> export_sites_to_file(const std::vector<Site>& sites, const std::string& path,
                                      std::string_view password, CredentialStore& store) {
  auto text = build_export_envelope(sites, password, store);
  if (!text) return std::move(text).take_error();
  if (auto st = write_export_file(path, *text); !st) return std::move(st).take_error();
  return static_cast<uint64_t>(sites.size());
}

}  // namespace sk
