#include "master/master_password.h"

#include "core/json_record.h"
#include "core/mutex.h"
#include "core/unicode.h"
#include "master/master_input.h"
#include "master/master_record.h"
#include "master/new_hash.h"
#include "master/secret_hash.h"

namespace sk {
namespace {

// How often a change looks again when the record changed while it was verifying.
constexpr int kRecordAttempts = 3;

// Refuses a first record when one exists, or when the keyring cannot tell.
Status require_no_master(CredentialStore& store) {
  auto record = load_master(store);
  if (!record) return std::move(record).take_error();
  if (*record) return fail(kMasterAlreadySet);
  return {};
}

const JsonRecord<MasterStatus>& status_record() {
  static const JsonRecord<MasterStatus> table{JsonRecordRules::object("struct MasterStatus"),
                                              {
                                                  {"configured", &MasterStatus::configured},
                                                  {"unlocked", &MasterStatus::unlocked},
                                                  {"email", &MasterStatus::email},
                                              }};
  return table;
}

}  // namespace

Status setup_master(MasterState& master, CredentialStore& store, const std::string& password,
                    const std::string& email) {
  if (auto st = require_no_master(store); !st) return st;
  if (auto st = validate_master_input(password, email); !st) return st;
  auto hash = hash_secret(password);  // no lock held: the status command must answer meanwhile
  if (!hash) return std::move(hash).take_error();
  MutexLock hold(master.lock);
  if (auto st = require_no_master(store); !st) return st;  // set up meanwhile
  Stored record{std::string(), trim_white_space(email), std::nullopt};
  return store_new_hash(master, store, record, std::move(*hash));
}

Status unlock_master(MasterState& master, CredentialStore& store, const std::string& password) {
  // Unlocking writes nothing: a record changed while the password is verified needs no second
  // look, since every change opens the window itself.
  auto record = require_master(store, kNoMaster);
  if (!record) return std::move(record).take_error();
  if (!verify_secret(password, record->hash)) return fail(kWrongMaster);
  MutexLock hold(master.lock);
  open_unlock_window(master);
  return {};
}

// The address a change leaves in force: the one given, trimmed, or else the record's.
std::string changed_email(const std::optional<std::string>& email, const Stored& record) {
  std::string trimmed = email ? trim_white_space(*email) : std::string();
  return trimmed.empty() ? record.email : trimmed;
}

Status change_master(MasterState& master, CredentialStore& store, const std::string& current,
                     const std::optional<std::string>& password,
                     const std::optional<std::string>& email) {
  const bool new_password = password && !password->empty();
  const std::string& password_in_force = new_password ? *password : current;
  for (int attempt = 0; attempt < kRecordAttempts; ++attempt) {
    // Verify and hash with no lock held; then change the record under the lock, provided its
    // password is still the one `current` was verified against.
    auto seen = require_master(store, kNoMaster);
    if (!seen) return std::move(seen).take_error();
    if (!verify_secret(current, seen->hash)) return fail(kWrongMaster);
    if (auto st = validate_master_input(password_in_force, changed_email(email, *seen)); !st)
      return st;
    std::string hash = seen->hash;
    if (new_password) {
      auto made = hash_secret(*password);
      if (!made) return std::move(made).take_error();
      hash = std::move(*made);
    }
    MutexLock hold(master.lock);
    auto record = require_master(store, kNoMaster);
    if (!record) return std::move(record).take_error();
    if (record->hash != seen->hash) continue;  // changed meanwhile: verify against the new one
    std::string new_email = changed_email(email, *record);
    if (auto st = validate_master_input(password_in_force, new_email); !st) return st;
    record->email = std::move(new_email);
    return store_new_hash(master, store, *record, std::move(hash));
  }
  return fail(kWrongMaster);
}

Result<MasterStatus> read_master_status(MasterState& master, CredentialStore& store) {
  MutexLock hold(master.lock);
  MasterStatus status;
  auto record = load_master(store);
  if (record) {
    master.seen_configured = record->has_value();
  } else if (record.error() == kKeyringLockedText) {
    master.seen_configured = true;  // the record is there, only its content is locked away
  }
  // An unreadable keyring leaves what was last known: a record does not vanish with its store.
  // With nothing known yet, the status cannot be told, and "not configured" would invite a
  // second setup.
  if (!master.seen_configured) return std::move(record).take_error();
  status.configured = *master.seen_configured;
  status.unlocked = window_open(master);
  if (record && *record)
    status.email = status.unlocked ? (*record)->email : mask_email((*record)->email);
  return status;
}

std::string master_status_json(const MasterStatus& status) {
  return record_text(status_record(), status);
}

}  // namespace sk
