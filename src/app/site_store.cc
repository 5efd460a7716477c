#include "app/site_store.h"

#include <cstdio>
#include <ctime>

#include "core/file_write.h"
#include "core/mutex.h"
#include "core/os_error.h"
#include "local/local_path.h"
#include "sites/site_list.h"
#include "sites/site_secrets.h"

namespace sk {

Status write_sites_locked(const BackendState& state, const std::vector<Site>& sites) {
  const auto path = state.data_dir / kSitesFileName;
  if (auto st = create_private_dir(state.data_dir); !st) return st;
  if (state.sites->set_aside_file) {
    // Keep what the user had: the unreadable file is renamed, never overwritten.
    const auto aside = state.data_dir / broken_site_list_name(std::time(nullptr));
    if (std::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) return last_os_error();
    state.sites->set_aside_file = false;
  }
  const std::string text = site_list_text(sites);
  return write_file_atomic(path, text);
}

Status save_sites(const BackendState& state) {
  MutexLock lock(state.sites->lock);
  return write_sites_locked(state, state.sites->sites);
}

Status change_sites(const BackendState& state,
                    const std::function<Status(std::vector<Site>&)>& change,
                    bool keep_failed_change) {
  MutexLock lock(state.sites->lock);
  std::vector<Site> changed = state.sites->sites;
  if (auto st = change(changed); !st) {
    if (keep_failed_change) state.sites->sites = std::move(changed);
    return st;
  }
  if (auto st = write_sites_locked(state, changed); !st) return st;
  state.sites->sites = std::move(changed);
  return {};
}

Site* site_in_list(SiteList& list, const std::string& id) {
  for (Site& s : list.sites)
    if (s.id == id) return &s;
  return nullptr;
}

Result<Site> find_site(const BackendState& state, const std::string& id) {
  if (!is_acceptable_record_id(id)) return fail(kInvalidId);
  MutexLock lock(state.sites->lock);
  if (const Site* site = site_in_list(*state.sites, id)) return *site;
  return fail(kSiteNotFound);
}

Result<Site> find_site_with_folder(const BackendState& state, const std::string& id) {
  auto site = find_site(state, id);
  if (!site) return site;
  if (auto st = check_site_folder(site->localPath); !st) return std::move(st).take_error();
  return site;
}

}  // namespace sk
