// JobState: the parts of the back end's shared state that a job works with: the data folder,
// the connection pools, the job registry, the sync-history lock and the credential store.
// Copies share every part; job threads hold copies. The application's BackendState adds the
// parts only commands use.
#pragma once

#include <filesystem>
#include <memory>

#include "core/mutex.h"
#include "ftp/pools.h"
#include "jobs/registry.h"
#include "secrets/credential_store.h"

namespace sk {

struct JobState {
  std::filesystem::path data_dir;
  std::shared_ptr<FtpPools> pools;
  std::shared_ptr<JobRegistry> jobs;
  std::shared_ptr<Mutex> history_lock;       // serialises each sync-history rewrite
  std::shared_ptr<CredentialStore> secrets;  // the keyring in the product, a fake in unit tests
};

}  // namespace sk
