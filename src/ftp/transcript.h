// What the diagnostic log (core/debug_log.h) shows of a control connection's exchange: the
// connection's tag, each command with its secret argument hidden, each reply's code and first
// line. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "ftp/control_connection.h"
#include "ftp/socket.h"

namespace sk {

inline constexpr size_t kMaxLoggedReplyChars = 300;  // longer first lines are cut

// "ftp#{local port} {host}:{peer port}": the local port tells concurrent connections to one
// server apart and matches the server's own log. `host` is the site's host as entered, or the
// peer's numeric address when empty.
std::string connection_log_tag(std::string_view host, const SocketAddress& peer,
                               const SocketAddress& local);

// `line` as the log shows it: the argument of PASS and ACCT (any letter case) becomes "****",
// so "PASS secret" reads "PASS ****"; every other command stands as sent.
std::string command_for_log(std::string_view line);

// The first line of `reply` without its line end, cut at kMaxLoggedReplyChars, followed by
// " (+N lines)" for a multi-line reply.
std::string reply_for_log(const FtpReply& reply);

}  // namespace sk
