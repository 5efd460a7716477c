#include "ftp/error.h"

#include <cerrno>

#include "core/name_bytes.h"
#include "core/os_error.h"
#include "core/unicode.h"

namespace sk {
namespace {

FtpError error_of(FtpError::Kind kind, std::string detail = {}) {
  FtpError e;
  e.kind = kind;
  e.detail = std::move(detail);
  return e;
}

}  // namespace

FtpError connection_error(std::string text) {
  return error_of(FtpError::Kind::Connection, std::move(text));
}

FtpError os_connection_error(int code) {
  FtpError e = connection_error(os_error_text(code));
  // The error number itself is not stored, so a refusal has to be recorded here; an error built by
  // connection_error alone leaves the flag false.
  e.refused = code == ECONNREFUSED;
  return e;
}

FtpError local_failure(std::string text, std::string path) {
  FtpError e = error_of(FtpError::Kind::Local, std::move(text));
  e.local_path = std::move(path);
  return e;
}

FtpError local_error(int code, std::string path) {
  return local_failure(os_error_text(code), std::move(path));
}

FtpError with_local_path(FtpError error, const std::string& path) {
  if (error.kind == FtpError::Kind::Local && error.local_path.empty()) error.local_path = path;
  return error;
}

FtpError unexpected_reply(int code, std::string text) {
  FtpError e = error_of(FtpError::Kind::UnexpectedReply, std::move(text));
  e.code = code;
  return e;
}

FtpError malformed_reply() {
  return error_of(FtpError::Kind::MalformedReply);
}

FtpError invalid_address(std::string why) {
  return error_of(FtpError::Kind::InvalidAddress, std::move(why));
}

FtpError data_connection_open() {
  return error_of(FtpError::Kind::DataConnectionOpen);
}

std::string ftp_error_text(const FtpError& error) {
  switch (error.kind) {
    case FtpError::Kind::UnexpectedReply:
      return "Server meldet: " + trim_white_space(readable_text(error.detail));
    case FtpError::Kind::Connection:
      return "Connection error: " + error.detail;
    case FtpError::Kind::MalformedReply:
      return "Response contains an invalid syntax";
    case FtpError::Kind::InvalidAddress:
      return "Invalid address: " + error.detail;
    case FtpError::Kind::DataConnectionOpen:
      return "Data connection is already open";
    case FtpError::Kind::Local:
      if (error.local_path.empty()) return "Lokaler Dateifehler: " + error.detail;
      return "Lokaler Dateifehler: " + error.local_path + ": " + error.detail;
  }
  return "Connection error: " + error.detail;
}

bool breaks_connection(const FtpError& error) {
  switch (error.kind) {
    case FtpError::Kind::UnexpectedReply:
      return error.code == 421;
    case FtpError::Kind::InvalidAddress:
    case FtpError::Kind::Local:
      return false;
    default:
      return true;
  }
}

bool refuses_more_connections(const FtpError& error) {
  return (error.kind == FtpError::Kind::UnexpectedReply && error.code == 421) ||
         (error.kind == FtpError::Kind::Connection && error.refused);
}

}  // namespace sk
