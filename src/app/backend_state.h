// BackendState: the one shared value of the back end. Copies share every part; each part has
// its own lock and no operation holds two of them at once. Built once at start-up and handed
// to every command as "state"; the parts a job works with are its JobState, which job threads
// copy.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/mutex.h"
#include "jobs/job_state.h"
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

// The job parts (data folder, pools, jobs, history lock, secrets) come from JobState.
struct BackendState : JobState {
  std::shared_ptr<SiteList> sites;
  std::shared_ptr<MasterState> master;
};

// A state with the given folder, list and store, and every other part fresh and empty.
BackendState make_backend_state(std::filesystem::path data_dir, std::vector<Site> sites,
                                std::shared_ptr<CredentialStore> secrets);

}  // namespace sk
