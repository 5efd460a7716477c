// Preparing the back end at start-up, shared by the application and the headless host:
// resolve and create the data folder, read the site list, build BackendState.
#pragma once

#include <filesystem>
#include <memory>

#include "app/backend_state.h"
#include "core/result.h"

namespace sk {

// $XDG_DATA_HOME/<identifier>, or ~/.local/share/<identifier>. Fails when neither
// XDG_DATA_HOME nor HOME gives an absolute folder.
Result<std::filesystem::path> resolve_data_dir();

// Creates the data folder (with missing parents), loads "sites.json" from it (a missing or
// unreadable file gives an empty list) and builds the state around `secrets`.
// Fails with the file system's text when the folder cannot be created.
Result<BackendState> prepare_backend_state(const std::filesystem::path& data_dir,
                                           std::shared_ptr<CredentialStore> secrets);

}  // namespace sk
