// FtpError: the error value of every FTP session operation, FtpResult<T> the value-or-error of
// one, and ftp_error_text, the text under which an FTP failure reaches the page.
// Plain values; every function here is pure and safe from any thread.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sk {

struct FtpError {
  enum class Kind {
    Connection,          // input/output failure: the system's text or one of our own
    UnexpectedReply,     // a complete reply whose code was not accepted
    MalformedReply,      // a reply that cannot be read as an FTP reply
    InvalidAddress,      // an address text that cannot be parsed
    DataConnectionOpen,  // a transfer was requested while a data connection is open
  };
  Kind kind = Kind::Connection;
  std::string detail;    // Connection, InvalidAddress: the cause; UnexpectedReply: the reply text
  int code = 0;          // UnexpectedReply: the reply code
  bool refused = false;  // Connection: the peer refused the TCP connection (ECONNREFUSED)
};

FtpError connection_error(std::string text);
// A Connection error for the system error `code` ("... (os error n)").
FtpError os_connection_error(int code);
FtpError unexpected_reply(int code, std::string text);
FtpError malformed_reply();
FtpError invalid_address(std::string why);
FtpError data_connection_open();

// "Server meldet: {}" with the reply text (decoded as UTF-8 with invalid bytes replaced, white
// space around it removed), "Connection error: {}", "Response contains an invalid syntax",
// "Invalid address: {}" or "Data connection is already open".
std::string ftp_error_text(const FtpError& error);

// True for the errors after which a session must not be used again: a Connection error, a
// MalformedReply, a DataConnectionOpen, or a reply with code 421.
bool breaks_connection(const FtpError& error);

// True for the errors that tell the server takes no more connections: a 421 reply or a
// refused TCP connection. The pool then lowers its limit.
bool refuses_more_connections(const FtpError& error);

// The value of an FTP operation, or the FtpError that ended it. Copy and move as T allows.
template <class T>
class [[nodiscard]] FtpResult {
 public:
  using value_type = T;
  FtpResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}         // NOLINT: implicit
  FtpResult(FtpError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  // Only valid when !ok(). take_error moves the error out, leaving this result spent.
  const FtpError& error() const { return std::get<1>(v_); }
  FtpError take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, FtpError> v_;
};

template <>
class [[nodiscard]] FtpResult<void> {
 public:
  using value_type = void;
  FtpResult() = default;
  FtpResult(FtpError error) : error_(std::move(error)), failed_(true) {}  // NOLINT: implicit

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const FtpError& error() const { return error_; }
  FtpError take_error() { return std::move(error_); }

 private:
  FtpError error_;
  bool failed_ = false;
};

using FtpStatus = FtpResult<void>;

}  // namespace sk
