// ControlConnection: the command writer and reply reader of one FTP control connection.
// It frames lines only; which codes an operation accepts is the session's business
// (ftp/session.h). Every read and write waits under the connection's IoWait, so a silent
// server ends in a time-out and a set cancel flag ends any wait. Each command and reply goes to
// the diagnostic log under the connection's tag, a password never. Not thread-safe: the
// session's lock serialises all use.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ftp/error.h"
#include "ftp/io_wait.h"
#include "ftp/socket.h"

namespace sk {

inline constexpr size_t kControlBufferSize = 8192;  // bytes read from the socket at a time
inline constexpr size_t kMaxReplyBytes = 262144;    // a longer reply is a Connection error

// One complete reply: the code of its last line and every line read, each with its line end.
struct FtpReply {
  int code = 0;
  std::string text;
};

// "NAME", or "NAME arg" (also for an empty arg, as "PASS " with an empty password needs).
std::string command_line(std::string_view name);
std::string command_line(std::string_view name, std::string_view arg);

// `reply` when its code is one of `accepted`, else an UnexpectedReply carrying it.
FtpResult<FtpReply> accept_reply(FtpReply reply, std::initializer_list<int> accepted);

class ControlConnection {
 public:
  // `log_tag` names the connection in the diagnostic log (ftp/transcript.h).
  explicit ControlConnection(Socket socket, IoWait wait = {}, std::string log_tag = "ftp")
      : socket_(std::move(socket)), wait_(wait), log_tag_(std::move(log_tag)) {}
  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  // Writes `line` followed by CR LF. A line that holds CR or LF is refused with the Connection
  // error "FTP command must not contain CR or LF", one that holds NUL with the system's
  // "Invalid argument" text; nothing is sent then.
  FtpStatus send_line(std::string_view line);
  // Writes two lines in one write, checked as send_line checks each (nothing is sent when
  // either is refused), so that they travel together: a command and the one that follows it
  // without waiting for its reply.
  FtpStatus send_lines(std::string_view first, std::string_view second);

  // Reads one complete reply, whatever its code. Multi-line replies end at the first line
  // that begins with three digits and a blank. Each read of the socket waits at most the idle
  // bound for its bytes.
  FtpResult<FtpReply> read_reply();

  // The bounds of every wait from now on.
  const IoWait& wait() const { return wait_; }
  void set_wait(const IoWait& wait) { wait_ = wait; }

  // True when reply bytes already sit in the read buffer.
  bool has_buffered_input() const { return begin_ < end_; }
  const Socket& socket() const { return socket_; }

 private:
  // Appends bytes up to and including the next LF to `text`, failing when `text` would grow
  // beyond kMaxReplyBytes. Answers false when the stream ended first.
  FtpResult<bool> read_line(std::string& text);
  FtpResult<FtpReply> read_whole_reply();
  FtpStatus send_wire(std::initializer_list<std::string_view> lines);

  Socket socket_;
  IoWait wait_;
  std::string log_tag_;
  std::array<char, kControlBufferSize> buffer_{};
  size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  size_t end_ = 0;
};

}  // namespace sk
