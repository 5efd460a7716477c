/*
 * Assembles the back end's start state from the caller's folder, sites and credential store, with
 * new objects for the other shared parts.
 */
#include "app/backend_state.h"

#include "core/mutex.h"

namespace sk {

BackendState make_backend_state(std::filesystem::path data_dir, std::vector<Site> sites,
                                std::shared_ptr<CredentialStore> secrets) {
  BackendState s;
  s.data_dir = std::move(data_dir);
  s.sites = std::make_shared<SiteList>();
  {
    // No other thread knows this list yet; the lock satisfies the field's guard declaration.
    MutexLock hold(s.sites->lock);
    s.sites->sites = std::move(sites);
  }
  s.pools = std::make_shared<FtpPools>();
  s.jobs = std::make_shared<JobRegistry>();
  s.history_lock = std::make_shared<Mutex>();
  s.master = std::make_shared<MasterState>();
  s.secrets = std::move(secrets);
  return s;
}

}  // namespace sk
