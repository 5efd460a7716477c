// FtpError: the error value of every FTP session operation, FtpResult<T> the value-or-error of
// one, and ftp_error_text, the text under which an FTP failure reaches the page.
// Plain values; every function here is pure and safe from any thread.
#pragma once

#include <string>

#include "core/result.h"

namespace sk {

struct FtpError {
  enum class Kind {
    Connection,          // input/output failure: the system's text or one of our own
    UnexpectedReply,     // a complete reply whose code was not accepted
    MalformedReply,      // a reply that cannot be read as an FTP reply
    InvalidAddress,      // an address text that cannot be parsed
    DataConnectionOpen,  // a transfer was requested while a data connection is open
    Local,               // the local file or folder of a transfer failed; the session is sound
  };
  Kind kind = Kind::Connection;
  std::string detail;      // Connection, InvalidAddress: the cause; UnexpectedReply: the reply text
  int code = 0;            // UnexpectedReply: the reply code
  bool refused = false;    // Connection: the peer refused the TCP connection (ECONNREFUSED)
  std::string local_path;  // Local: the file or folder that failed, when known
};

FtpError connection_error(std::string text);
// A Connection error for the system error `code` ("... (os error n)").
FtpError os_connection_error(int code);
// A Local error for the system error `code` on `path` (which may be filled in later).
FtpError local_error(int code, std::string path = {});
// A Local error with the system's `text` already made.
FtpError local_failure(std::string text, std::string path);
// `error` with `path` as its local path when it is a Local error that names none yet.
FtpError with_local_path(FtpError error, const std::string& path);
FtpError unexpected_reply(int code, std::string text);
FtpError malformed_reply();
FtpError invalid_address(std::string why);
FtpError data_connection_open();

// "Server meldet: {}" with the reply text (decoded as UTF-8 with invalid bytes replaced, white
// space around it removed), "Connection error: {}", "Lokaler Dateifehler: {path}: {}" (the
// system's text; without a path "Lokaler Dateifehler: {}"), "Response contains an invalid syntax",
// "Invalid address: {}" or "Data connection is already open".
std::string ftp_error_text(const FtpError& error);

// True for the errors after which a session must not be used again: a Connection error, a
// MalformedReply, a DataConnectionOpen, or a reply with code 421. A Local error leaves the
// session sound, so it is neither retried nor a reason to reconnect.
bool breaks_connection(const FtpError& error);

// True for the errors that tell the server takes no more connections: a 421 reply or a
// refused TCP connection. The pool then lowers its limit.
bool refuses_more_connections(const FtpError& error);

// The value of an FTP operation, or the FtpError that ended it.
template <class T>
using FtpResult = Result<T, FtpError>;
using FtpStatus = FtpResult<void>;

}  // namespace sk
