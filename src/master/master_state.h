// MasterState: the unlock window of the master password, one per process, held by the field
// `master` of BackendState. Its lock guards the window and also serialises every
// read-change-write of the master record. Locked at every start and never saved.
//
// The master commands (setup, unlock, change, reset) take it on the task pool only to check
// that the record is the one they verified against, write it and open the window; hashing
// and verifying run outside it. The status, lock and reveal commands take it briefly on the
// main thread, so none of them ever waits for a key derivation. Nobody takes another lock of
// the back end while holding it. The two operations below expect the caller to hold the lock.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "core/mutex.h"
#include "core/result.h"

namespace sk {

// How long an unlock lasts, and how far each use of the gate pushes the end out.
inline constexpr std::chrono::seconds kUnlockWindow{600};

inline constexpr const char* kMasterRequired = "Master-Passwort erforderlich";

struct MasterState {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  Mutex lock;  // not re-entrant
  std::optional<std::chrono::steady_clock::time_point> unlocked_until SK_GUARDED_BY(lock);
  // Whether the last look at the keyring that could tell found a master record (a locked one
  // counts); none before the first. The status answers it while the keyring cannot be read.
  std::optional<bool> seen_configured SK_GUARDED_BY(lock);
  // The monotonic clock; tests put a clock of their own here before any command runs.
  Clock now = [] { return std::chrono::steady_clock::now(); };
};

// Opens the window for kUnlockWindow from now, whatever it was before (a record exists, so
// seen_configured becomes true).
void open_unlock_window(MasterState& master) SK_REQUIRES(master.lock);

// True while the window is open. A window whose end has come is cleared. Never extends it.
bool window_open(MasterState& master) SK_REQUIRES(master.lock);

// The gate in front of every password that leaves the back end: while the window is open it
// slides to kUnlockWindow from now and succeeds; otherwise it closes the window and fails with
// kMasterRequired.
Status require_unlocked(MasterState& master) SK_REQUIRES(master.lock);

}  // namespace sk
