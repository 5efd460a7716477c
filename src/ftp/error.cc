#include "ftp/error.h"

#include <cerrno>

#include "core/name_bytes.h"
#include "core/os_error.h"
#include "core/unicode.h"

namespace sk {

FtpError connection_error(std::string text) {
  FtpError e;
  e.kind = FtpError::Kind::Connection;
  e.detail = std::move(text);
  return e;
}

FtpError os_connection_error(int code) {
  FtpError e = connection_error(os_error_text(code));
  e.refused = code == ECONNREFUSED;
  return e;
}

FtpError local_failure(std::string text, std::string path) {
  FtpError e;
  e.kind = FtpError::Kind::Local;
  e.detail = std::move(text);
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
  FtpError e;
  e.kind = FtpError::Kind::UnexpectedReply;
  e.code = code;
  e.detail = std::move(text);
  return e;
}

FtpError malformed_reply() {
  FtpError e;
  e.kind = FtpError::Kind::MalformedReply;
  return e;
}

FtpError invalid_address(std::string why) {
  FtpError e;
  e.kind = FtpError::Kind::InvalidAddress;
  e.detail = std::move(why);
  return e;
}

FtpError data_connection_open() {
  FtpError e;
  e.kind = FtpError::Kind::DataConnectionOpen;
  return e;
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
