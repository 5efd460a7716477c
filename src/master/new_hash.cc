/*
 * Changes the caller's record in memory first, then saves it, and opens the unlock window only
 * after the save succeeded.
 */
#include "master/new_hash.h"

#include <utility>

namespace sk {

Status store_new_hash(MasterState& master, CredentialStore& store, Stored& record,
                      std::string hash) {
  record.hash = std::move(hash);
  record.reset.reset();
  if (auto st = save_stored(store, record); !st) return st;
  open_unlock_window(master);
  return {};
}

}  // namespace sk
