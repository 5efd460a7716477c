#include "master/master_password.h"

#include <mutex>

#include "core/unicode.h"
#include "master/master_input.h"
#include "master/master_record.h"
#include "master/secret_hash.h"

namespace sk {

Status setup_master(MasterState& master, CredentialStore& store, const std::string& password,
                    const std::string& email) {
  std::lock_guard<std::mutex> hold(master.lock);
  if (load_master(store)) return fail(kMasterAlreadySet);
  if (auto st = validate_master_input(password, email); !st) return st;
  auto hash = hash_secret(password);
  if (!hash) return std::move(hash).take_error();
  Stored record{std::move(*hash), trim_white_space(email), std::nullopt};
  if (auto st = save_stored(store, record); !st) return st;
  open_unlock_window(master);
  return {};
}

Status unlock_master(MasterState& master, CredentialStore& store, const std::string& password) {
  std::lock_guard<std::mutex> hold(master.lock);
  auto record = load_master(store);
  if (!record) return fail(kNoMaster);
  if (!verify_secret(password, record->hash)) return fail(kWrongMaster);
  open_unlock_window(master);
  return {};
}

Status change_master(MasterState& master, CredentialStore& store, const std::string& current,
                     const std::optional<std::string>& password,
                     const std::optional<std::string>& email) {
  std::lock_guard<std::mutex> hold(master.lock);
  auto record = load_master(store);
  if (!record) return fail(kNoMaster);
  if (!verify_secret(current, record->hash)) return fail(kWrongMaster);
  std::string new_email = email ? trim_white_space(*email) : std::string();
  if (new_email.empty()) new_email = record->email;
  const bool new_password = password && !password->empty();
  if (auto st = validate_master_input(new_password ? *password : current, new_email); !st)
    return st;
  if (new_password) {
    auto hash = hash_secret(*password);
    if (!hash) return std::move(hash).take_error();
    record->hash = std::move(*hash);
  }
  record->email = std::move(new_email);
  record->reset.reset();
  if (auto st = save_stored(store, *record); !st) return st;
  open_unlock_window(master);
  return {};
}

MasterStatus read_master_status(MasterState& master, CredentialStore& store) {
  std::lock_guard<std::mutex> hold(master.lock);
  MasterStatus status;
  auto record = load_master(store);
  status.configured = record.has_value();
  status.unlocked = window_open(master);
  if (record) status.email = status.unlocked ? record->email : mask_email(record->email);
  return status;
}

}  // namespace sk
