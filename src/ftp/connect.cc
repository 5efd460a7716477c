#include "ftp/connect.h"

#include "core/unicode.h"
#include "ftp/resolve.h"
#include "secrets/wipe.h"
#include "sites/site_secrets.h"

namespace sk {

namespace {

// The password given, else the stored one; a site with none stored logs in with an empty one.
// A keyring that cannot be read is an error: its password is not known to be empty.
Result<std::string> choose_password(const Site& site, const std::optional<std::string>& given,
                                    CredentialStore& store) {
  if (given && !given->empty()) return *given;
  auto stored = read_secret(store, site.id);
  if (!stored) return std::move(stored).take_error();
  return std::move(*stored).value_or("");
}

std::string login_directory(FtpSession& session) {
  auto reply = session.command(command_line("PWD"), {257});
  if (!reply.ok()) return "/";
  auto dir = quoted_directory(reply->text);
  return dir && !dir->empty() ? *dir : "/";
}

}  // namespace

std::optional<std::string> quoted_directory(std::string_view reply_text) {
  const size_t first = reply_text.find('"');
  const size_t last = reply_text.rfind('"');
  if (first == std::string_view::npos || last == first) return std::nullopt;
  return std::string(reply_text.substr(first + 1, last - first - 1));
}

Result<PooledConn> ftp_connect(const Site& site, const std::optional<std::string>& password,
                               CredentialStore& store, const IoWait& wait) {
  if (!is_acceptable_record_id(site.id)) return fail(kInvalidId);  // would name another secret
  const std::string host = trim_white_space(site.host);
  if (host.empty()) return fail("Kein FTP-Host eingetragen");
  // Read before any connection is made, so an unreadable keyring never reaches the server.
  auto secret = choose_password(site, password, store);
  if (!secret) return std::move(secret).take_error();
  WipeOnReturn wipe(*secret);
  const uint16_t port = ftp_port(site);
  auto address = resolve_first_address(host, port);
  if (!address.ok()) return std::move(address).take_error();

  auto socket = connect_tcp(*address, kConnectTimeout, wait.cancel);
  if (!socket.ok()) return fail(ftp_error_text(socket.error()));
  auto session = FtpSession::open(std::move(socket).value(),
                                  site.passive ? DataMode::Passive : DataMode::Active, wait, host);
  if (!session.ok()) return fail(ftp_error_text(session.error()));
  FtpSession& s = **session;
  if (auto greeting = s.read_greeting(); !greeting.ok()) {
    return fail(ftp_error_text(greeting.error()));
  }

  FtpStatus login = s.login(site.user, *secret);
  if (!login.ok()) return fail("Login fehlgeschlagen: " + ftp_error_text(login.error()));
  if (auto type = s.command(command_line("TYPE", "I"), {200}); !type.ok()) {
    return fail(ftp_error_text(type.error()));
  }
  PooledConn conn;
  conn.login_dir = login_directory(s);
  conn.session = std::move(session).value();
  conn.last_used = std::chrono::steady_clock::now();
  return conn;
}

}  // namespace sk
