#include "master/reset.h"

#include <chrono>
#include <cstdio>

#include "core/https_client.h"
#include "core/json_writer.h"
#include "core/mutex.h"
#include "core/random.h"
#include "core/unicode.h"
#include "master/master_input.h"
#include "master/master_password.h"
#include "master/master_record.h"
#include "master/new_hash.h"
#include "master/secret_hash.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

// How often a reset looks again when the record changed while the code was verified.
constexpr int kResetAttempts = 3;

Result<uint32_t> random_u32() {
  uint8_t b[4];
  if (auto st = fill_random(b, sizeof b); !st) return std::move(st).take_error();
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// The mail request; the token travels in its header and nowhere else.
HttpsRequest reset_mail_request(const ServiceSettings& service, const std::string& body) {
  HttpsRequest r;
  r.method = "POST";
  r.url = service_address(service, kResetMailPath);
  r.headers = {{"X-TW-Token", service.reset_token}, {"Content-Type", "application/json"}};
  r.body = body;
  r.deadline = std::chrono::seconds(20);
  r.read_body = false;
  r.redirect_off_origin = false;
  r.extra_roots_file = service.extra_roots_file;
  return r;
}

Status mail_code(const ServiceSettings& service, const std::string& code, const std::string& email,
                 const std::string& lang) {
  JsonWriter w;
  w.begin_object().member("code", code).member("email", email).member("lang", lang).end_object();
  std::string body = w.take();
  HttpsRequest request = reset_mail_request(service, body);
  auto answer = https_exchange(request);
  wipe_secret(body);
  wipe_secret(request.body);
  wipe_secret(request.headers[0].value);
  if (!answer) return fail(kMailFailed + answer.error());
  if (answer->status == 429) return fail(kTooManyRequests);
  if (answer->status >= 400) return fail(kMailFailed + status_code_text(*answer));
  return {};
}

// Makes a code, has it mailed to `email` and answers its hash.
Result<std::string> mail_new_code(const ServiceSettings& service, const std::string& email,
                                  const std::string& lang) {
  auto random = random_u32();
  if (!random) return std::move(random).take_error();
  std::string code = reset_code_text(*random);
  Status sent = mail_code(service, code, email, lang);
  Result<std::string> hash =
      sent ? hash_secret(code) : Result<std::string>(std::move(sent).take_error());
  wipe_secret(code);
  return hash;
}

// Keeps `reset` as the pending one of the record as it is now, so that a change made
// meanwhile survives.
Status store_pending(MasterState& master, CredentialStore& store, Reset reset) {
  MutexLock hold(master.lock);
  auto record = require_master(store, kNoMaster);
  if (!record) return std::move(record).take_error();
  record->reset = std::move(reset);
  return save_stored(store, *record);
}

}  // namespace

int64_t system_wall_clock() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string reset_code_text(uint32_t random) {
  char text[8];
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(random % 1000000));
  return text;
}

Result<std::string> send_reset_code(MasterState& master, CredentialStore& store,
                                    const std::string& lang, const ServiceSettings& service,
                                    const WallClock& now) {
  if (service.base_url.empty() || service.reset_token.empty()) return fail(kResetUnavailable);
  auto record = require_master(store, kNoMaster);
  if (!record) return std::move(record).take_error();
  auto hash = mail_new_code(service, record->email, lang);
  if (!hash) return std::move(hash).take_error();
  Reset reset{std::move(*hash), now() + kResetValidSeconds, 0};
  if (auto st = store_pending(master, store, std::move(reset)); !st)
    return std::move(st).take_error();
  return mask_email(record->email);
}

Status reset_with_code(MasterState& master, CredentialStore& store, const std::string& code,
                       const std::string& password, const WallClock& now) {
  for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
    // The code is verified and the new password hashed with no lock held. Under the lock the
    // record is read again: the tries are counted on the reset as it is then, and a reset
    // other than the one verified against (a new code, or none) means a second look.
    auto seen = require_master(store, kNoMaster);
    if (!seen) return std::move(seen).take_error();
    if (!seen->reset) return fail(kNoResetPending);
    const Reset reset = *seen->reset;
    const bool spent = now() > reset.expires || reset.tries >= kResetMaxTries;
    const bool right = !spent && verify_secret(trim_white_space(code), reset.hash);
    std::string hash;
    if (right) {
      if (auto st = validate_master_input(password, seen->email); !st) return st;
      auto made = hash_secret(password);
      if (!made) return std::move(made).take_error();
      hash = std::move(*made);
    }
    MutexLock hold(master.lock);
    auto record = require_master(store, kNoMaster);
    if (!record) return std::move(record).take_error();
    if (!record->reset || record->reset->hash != reset.hash ||
        record->reset->expires != reset.expires)
      continue;
    Reset& pending = *record->reset;
    if (spent || pending.tries >= kResetMaxTries) {
      record->reset.reset();
      if (auto st = save_stored(store, *record); !st) return st;
      return fail(kResetExpired);
    }
    if (!right) {
      ++pending.tries;
      if (auto st = save_stored(store, *record); !st) return st;
      return fail(kWrongCode);
    }
    if (auto st = validate_master_input(password, record->email); !st) return st;
    return store_new_hash(master, store, *record, std::move(hash));
  }
  return fail(kWrongCode);
}

}  // namespace sk
