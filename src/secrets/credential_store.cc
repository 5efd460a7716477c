#include "secrets/credential_store.h"

#include <utility>

#include "core/debug_log.h"
#include "core/os_error.h"
#include "core/unicode.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

// The limits of the store's entries, in UTF-8 bytes unless said otherwise. They are those of
// the strictest platform store, so that an entry accepted here is accepted everywhere.
constexpr size_t kMaxUserBytes = 513;
constexpr size_t kMaxTargetBytes = 32767;
constexpr size_t kMaxAliasBytes = 256;
constexpr size_t kMaxCommentBytes = 256;
constexpr size_t kMaxSecretUnits = 1280;  // UTF-16 code units
constexpr size_t kMaxSecretBytes = 2 * kMaxSecretUnits;

constexpr std::string_view kStoreFailedPrefix = "Passwort speichern fehlgeschlagen: ";
constexpr std::string_view kComment = "Zugangsdaten von StageKeeper";

std::string limit_text(std::string_view name, size_t limit) {
  std::string text = "Attribute '";
  text += name;
  text += "' is longer than platform limit of ";
  text += std::to_string(limit);
  text += " chars";
  return text;
}

Error store_failed(std::string_view detail) {
  std::string text(kStoreFailedPrefix);
  text += detail;
  return fail(std::move(text));
}

// Text that every store can carry: UTF-8 without NUL (D-Bus strings allow neither more nor
// less).
bool is_clean_text(const std::string& text) {
  return !has_nul(text) && is_valid_utf8(text);
}

// The number of UTF-16 code units of well-formed UTF-8 text.
size_t utf16_units(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;  // each lead byte starts one character
    if (c >= 0xF0) ++units;           // four-byte characters take a surrogate pair
  }
  return units;
}

}  // namespace

std::string unreachable_store_text(std::string_view detail) {
  return "Couldn't access platform secure storage: " + std::string(detail);
}

std::string store_failure_text(std::string_view detail) {
  return "Platform secure storage failure: " + std::string(detail);
}

std::string credential_target(const std::string& key) {
  return key + "." + kCredentialService;
}

Result<CredentialEntry> open_credential(const std::string& key) {
  if (key.size() > kMaxUserBytes) return fail(limit_text("user", kMaxUserBytes));
  if (!is_clean_text(key)) return fail(invalid_argument_text());
  CredentialEntry entry{key, credential_target(key), "", std::string(kComment)};
  if (entry.target.empty() || entry.target.size() > kMaxTargetBytes) {
    return fail(limit_text("target", kMaxTargetBytes));
  }
  if (entry.alias.size() > kMaxAliasBytes) return fail(limit_text("target alias", kMaxAliasBytes));
  if (entry.comment.size() > kMaxCommentBytes) return fail(limit_text("comment", kMaxCommentBytes));
  return entry;
}

Result<std::optional<std::string>> read_secret(CredentialStore& store, const std::string& key) {
  if (!open_credential(key).ok()) return std::optional<std::string>();
  SecretLookup found = store.read(key);
  Result<std::optional<std::string>> out{std::optional<std::string>()};
  if (found.kind == SecretLookup::Kind::Found && is_clean_text(found.secret)) {
    out = std::optional<std::string>(std::move(found.secret));
  } else if (found.kind == SecretLookup::Kind::Found) {
    out = fail(store_failure_text("the stored secret is not UTF-8 text"));
  } else if (found.kind == SecretLookup::Kind::Locked) {
    out = fail(kKeyringLockedText);
  } else if (found.kind == SecretLookup::Kind::Unavailable) {
    const std::string unreachable = unreachable_store_text("");
    out = found.error.starts_with(unreachable)
              ? fail(kKeyringUnreachablePrefix + found.error.substr(unreachable.size()))
              : fail(found.error);
  }
  wipe_secret(found.secret);  // a short text is copied by the move, not taken
  return out;
}

std::optional<std::string> read_password(CredentialStore& store, const std::string& key) {
  auto secret = read_secret(store, key);
  if (secret.ok()) return std::move(secret).value();
  debug_log([&] { return "keyring entry " + key + " not read: " + secret.error(); });
  return std::nullopt;
}

Status store_password(CredentialStore& store, const std::string& key, const std::string& secret) {
  auto entry = open_credential(key);
  if (!entry.ok()) return std::move(entry).take_error();
  if (!is_clean_text(secret)) return store_failed(invalid_argument_text());
  if (utf16_units(secret) > kMaxSecretUnits) {
    return store_failed(limit_text("password encoded as UTF-16", kMaxSecretBytes));
  }
  Status written = store.write(key, secret);
  if (!written.ok()) return store_failed(written.error());
  return {};
}

void delete_secret(CredentialStore& store, const std::string& key) {
  if (!open_credential(key).ok()) return;
  // A missing entry or an unreachable store changes nothing for callers.
  Status removed = store.remove(key);
  if (!removed.ok())
    debug_log([&] { return "keyring entry " + key + " not removed: " + removed.error(); });
}

}  // namespace sk
