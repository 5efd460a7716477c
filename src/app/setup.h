// The setup hook: runs once on the main thread when the event loop is ready and both windows
// exist (hidden), before the page's first command. It shows the splash, arms the 10-second
// fallback reveal, prepares the data folder, loads the site list and builds BackendState,
// which the host then registers. Talks to the windows only through AppHandle.
#pragma once

#include <memory>

#include "app/backend_state.h"
#include "core/app_handle.h"
#include "core/result.h"
#include "secrets/credential_store.h"

namespace sk {

// Fails (and the start with it) when the data folder cannot be resolved or created; the
// splash is already showing then. `app.splash_start` must be set.
Result<BackendState> setup_app(const AppHandle& app, std::shared_ptr<CredentialStore> secrets);

}  // namespace sk
