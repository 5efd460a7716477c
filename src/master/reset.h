// Reset of a forgotten master password with a six-digit code that the vendor's web service
// mails to the record's address. send_reset_code makes the code, has it mailed and keeps its
// hash as the record's pending reset; reset_with_code takes the code and a new password.
// Both block (network, Argon2): call them from the task pool. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/result.h"
#include "core/service_settings.h"
#include "master/master_state.h"
#include "secrets/credential_store.h"

namespace sk {

inline constexpr const char* kResetMailPath = "/api/reset-mail.php";
inline constexpr int64_t kResetValidSeconds = 1800;
inline constexpr uint8_t kResetMaxTries = 5;

inline constexpr const char* kResetUnavailable =
    "Passwort-Reset per E-Mail ist in diesem Build nicht verfügbar";
inline constexpr const char* kTooManyRequests = "Zu viele Anfragen, bitte später erneut versuchen";
inline constexpr const char* kMailFailed = "E-Mail konnte nicht gesendet werden: ";
inline constexpr const char* kNoResetPending = "Kein Rücksetz-Code angefordert";
inline constexpr const char* kResetExpired = "Der Code ist abgelaufen, bitte neu anfordern";
inline constexpr const char* kWrongCode = "Falscher Code";

// Whole seconds since 1970-01-01 UTC by the wall clock; tests give one of their own.
using WallClock = std::function<int64_t()>;
int64_t system_wall_clock();

// The code mailed for `random` (4 random bytes read little-endian): random modulo 1000000 as
// exactly six decimal digits.
std::string reset_code_text(uint32_t random);

// Mails a new code to the record's address with the page's language `lang`, and on success
// makes it the pending reset (valid kResetValidSeconds from now, no tries), replacing any
// earlier one. The master lock is held only while the reset is stored, never during the
// request. Answers the masked address. Fails with kResetUnavailable when the service address
// or the access token is not configured; kNoMaster (master_password.h) without a record;
// kTooManyRequests on status 429; kMailFailed and the client's text on any other failure,
// which leaves the record as it was.
Result<std::string> send_reset_code(MasterState& master, CredentialStore& store,
                                    const std::string& lang, const ServiceSettings& service,
                                    const WallClock& now);

// With a pending reset that has not expired and has fewer than kResetMaxTries wrong codes, a
// `code` (trimmed of white space) that verifies sets `password` as the new master password
// (input rules as for set-up), drops the reset and opens the window. A wrong code counts a try
// (kWrongCode); an expired or used-up reset is dropped (kResetExpired) without looking at the
// code. The code is verified and the new password hashed with no lock held; the master lock
// is held only to count the try or change the record, on the record as it is then. When the
// pending reset was replaced or used meanwhile, the record is read again (a few times at
// most, then kWrongCode).
Status reset_with_code(MasterState& master, CredentialStore& store, const std::string& code,
                       const std::string& password, const WallClock& now);

}  // namespace sk
