#include "master/master_state.h"

namespace sk {

void open_unlock_window(MasterState& master) {
  master.unlocked_until = master.now() + kUnlockWindow;
  master.seen_configured = true;  // only a record that exists can open the window
}

bool window_open(MasterState& master) {
  // The end itself lies outside: exactly 600 seconds after opening, the window is closed.
  if (master.unlocked_until && master.now() < *master.unlocked_until) return true;
  master.unlocked_until.reset();
  return false;
}

Status require_unlocked(MasterState& master) {
  if (!window_open(master)) return fail(kMasterRequired);
  master.unlocked_until = master.now() + kUnlockWindow;
  return {};
}

}  // namespace sk
