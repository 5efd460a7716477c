// TreeAccess: the parts of the back end's shared state that a comparison or a marking uses:
// the connection pools with the credential store, and the sync history's folder and lock.
// Borrowed references; the caller's state must outlive the call. Any thread.
#pragma once

#include <filesystem>

#include "core/mutex.h"
#include "ftp/pools.h"
#include "secrets/credential_store.h"

namespace sk {

struct TreeAccess {
  FtpPools& pools;
  CredentialStore& secrets;
  const std::filesystem::path& data_dir;
  Mutex& history_lock;  // held from the history's load until after its save
};

}  // namespace sk
