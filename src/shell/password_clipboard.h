// The shell service "clipboard:copy-password" {siteId, loginId}: a stored password goes from
// the back end straight onto the system clipboard and never through the page, whose own
// clipboard write needs a fresh user action that a wait for the master-password gate
// outlasts. A loginId that is null or absent names the site's FTP password. Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include "app/backend_state.h"
#include "app/dispatcher.h"
#include "core/app_handle.h"

namespace sk {

inline constexpr const char* kCopyPasswordService = "clipboard:copy-password";

// The back end's command that reads the password, with the service's arguments:
// ftp_password {siteId} or login_password {siteId, loginId}. Their argument readers check
// the values, so a wrong type fails with those commands' own texts.
Request password_request(const nlohmann::json& args);

// Reads the password through its command (with the command's master-password gate) and puts
// it on the clipboard; answers null, or the command's error text (for instance
// "Master-Passwort erforderlich") with the clipboard left as it was. The password is wiped
// from our memory once GTK has its copy; it is never logged.
void copy_password(const AppHandle& app, const BackendState* state, const nlohmann::json& args,
                   Reply reply);

}  // namespace sk
