// BackendState: the one shared value of the back end. Copies share every part; each part has
// its own lock and no operation holds two of them at once. Built once at start-up and handed
// to every command as "state"; job threads hold copies.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/mutex.h"
#include "ftp/pools.h"
#include "jobs/registry.h"
#include "master/master_state.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

// The site list. Readers copy what they need under the lock and release it at once.
struct SiteList {
  Mutex lock;  // not re-entrant
  std::vector<Site> sites SK_GUARDED_BY(lock);
  // "sites.json" could not be read at start: it is renamed aside before the first save.
  bool set_aside_file SK_GUARDED_BY(lock) = false;
};

struct BackendState {
  std::filesystem::path data_dir;
  std::shared_ptr<SiteList> sites;
  std::shared_ptr<FtpPools> pools;
  std::shared_ptr<JobRegistry> jobs;
  std::shared_ptr<Mutex> history_lock;  // serialises each sync-history rewrite
  std::shared_ptr<MasterState> master;
  std::shared_ptr<CredentialStore> secrets;  // the keyring in the product, a fake in unit tests
};

// A state with the given folder, list and store, and every other part fresh and empty.
BackendState make_backend_state(std::filesystem::path data_dir, std::vector<Site> sites,
                                std::shared_ptr<CredentialStore> secrets);

}  // namespace sk
