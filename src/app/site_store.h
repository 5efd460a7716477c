// The site list of BackendState and its file: the whole rewrite of "sites.json" and the
// copy of one site by id, with or without the check of its local folder. Both take the list's lock
// themselves (it is not re-entrant), so callers must not hold it. Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/backend_state.h"
#include "core/mutex.h"
#include "core/result.h"

namespace sk {

inline constexpr const char* kSiteNotFound = "Site nicht gefunden";

// Writes the current list to "sites.json" (temporary file, then rename), holding the lock
// for the whole write. A file that could not be read at start is first renamed aside.
// The error is the system's text.
Status save_sites(const BackendState& state);

// Changes the list as one step: `change` works on a copy (under the list's lock, which it
// must not take), the copy is written as save_sites writes, and only once that write
// succeeded does the copy replace the list. A failing `change` or write leaves the list
// exactly as it was and answers that error. With `keep_failed_change`, what a failing `change`
// did stays in the list, unwritten (an import keeps the entries it merged before a credential
// write stopped it).
Status change_sites(const BackendState& state,
                    const std::function<Status(std::vector<Site>&)>& change,
                    bool keep_failed_change = false);

// The write of change_sites, for a caller that holds the lock and puts `sites` in place
// itself once this succeeded.
Status write_sites_locked(const BackendState& state, const std::vector<Site>& sites)
    SK_REQUIRES(state.sites->lock);

// The first site of the shared list with exactly this id, or null; valid while the caller
// keeps holding the list's lock.
Site* site_in_list(SiteList& list, const std::string& id) SK_REQUIRES(list.lock);

// A copy of the first site with exactly this id, or "Site nicht gefunden". An id that cannot
// name a credential (sites/site_secrets.h) is refused with "Ungültige ID" before the list is
// looked at, so no command reaches a site's stored secrets through such an id.
Result<Site> find_site(const BackendState& state, const std::string& id);

// find_site for the work in a site's local folder: the site only when its folder is usable,
// otherwise check_site_folder's "Ordner nicht gefunden: {}".
Result<Site> find_site_with_folder(const BackendState& state, const std::string& id);

}  // namespace sk
