// PooledConn and ftp_connect: one logged-in FTP session and the way to open it for a site
// (connect, greeting, login, TYPE I, PWD). A PooledConn belongs to one holder at a time: the
// pool (ftp/pool.h) or the operation that checked it out. ftp_connect blocks the calling
// thread (a blocking-pool task or a job thread). No password is ever put into a text.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "ftp/session.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

inline constexpr std::chrono::milliseconds kConnectTimeout{15000};

struct PooledConn {
  // What PWD reported right after login, or "/". Never updated: every path sent is absolute.
  std::string login_dir;
  std::unique_ptr<FtpSession> session;
  // When the session was last used: set at connect and after every pooled operation.
  std::chrono::steady_clock::time_point last_used;
};

// Opens, logs in and prepares a session for `site`. The password is `password` when given and
// not empty, else the one stored under the site's id, else empty. Failure texts:
// "Ungültige ID" (an id that cannot name a site's credential; nothing is read or sent), the
// keyring's text when the stored password cannot be read (read_secret; no connection is made),
// "Kein FTP-Host eingetragen", "Host nicht gefunden[: {}]", the ftp_error_text of the connect,
// greeting or TYPE I failure, or "Login fehlgeschlagen: {}" around the USER/PASS failure.
// A failed PWD is not reported (login_dir becomes "/"). A failure closes the connection
// without QUIT. The session keeps `wait` for all its traffic, the greeting included: a server
// that never greets fails with the time-out after its idle bound; its cancel flag also ends
// the connect.
Result<PooledConn> ftp_connect(const Site& site, const std::optional<std::string>& password,
                               CredentialStore& store, const IoWait& wait = {});

// The login directory in a 257 reply: the text between its first double quote and the last
// one after it, as its bytes (a folder name need not be UTF-8). None when the reply holds no
// such pair.
std::optional<std::string> quoted_directory(std::string_view reply_text);

}  // namespace sk
