/*
 * Picks the data folder from the environment and builds the state from the site list stored there.
 * The folder is created before the list is loaded, and a broken file is only flagged here; the
 * first save_sites then renames it aside.
 */
#include "app/startup_state.h"

#include <cstdlib>

#include "core/file_write.h"
#include "core/mutex.h"
#include "sites/site_list.h"

namespace sk {

Result<std::filesystem::path> resolve_data_dir() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An unset, empty or relative XDG_DATA_HOME is passed over without an error, and HOME decides.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home || !std::filesystem::path(home).is_absolute())
      return fail("Der Datenordner kann nicht bestimmt werden: HOME ist nicht gesetzt");
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return base / STAGEKEEPER_IDENTIFIER;
}

Result<BackendState> prepare_backend_state(const std::filesystem::path& data_dir,
                                           std::shared_ptr<CredentialStore> secrets) {
  if (auto st = create_private_dir(data_dir); !st) return std::move(st).take_error();
  SiteListLoad load = load_site_list(data_dir);
  BackendState state = make_backend_state(data_dir, std::move(load.sites), std::move(secrets));
  {
    MutexLock hold(state.sites->lock);
    state.sites->set_aside_file = load.broken;
  }
  return state;
}

}  // namespace sk
