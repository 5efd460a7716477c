#include "ftp/control_connection.h"

#include <algorithm>
#include <cstring>

#include "core/debug_log.h"
#include "core/os_error.h"
#include "ftp/transcript.h"
#include "ftp/text.h"
#include "secrets/wipe.h"

namespace sk {

namespace {

// Three digits at the start of `line`, or -1.
int code_of(std::string_view line) {
  // Gives 0 to 999, so -1 cannot be mistaken for a code.
  if (line.size() < 3 || !is_ascii_digit(line[0]) || !is_ascii_digit(line[1]) ||
      !is_ascii_digit(line[2])) {
    return -1;
  }
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// "226 Done" ends a reply, while "226-Done" or a line of plain text does not. The digits are not
// compared with those of the first line.
bool ends_reply(std::string_view line) {
  return code_of(line) >= 0 && line.size() > 3 && line[3] == ' ';
}

FtpError reply_too_large() {
  return connection_error("the server sent a reply larger than " + std::to_string(kMaxReplyBytes) +
                          " bytes");
}

}  // namespace

std::string command_line(std::string_view name) {
  return std::string(name);
}

std::string command_line(std::string_view name, std::string_view arg) {
  std::string line(name);
  line += ' ';
  line += arg;
  return line;
}

FtpResult<FtpReply> accept_reply(FtpReply reply, std::initializer_list<int> accepted) {
  if (std::find(accepted.begin(), accepted.end(), reply.code) != accepted.end()) return reply;
  return unexpected_reply(reply.code, std::move(reply.text));
}

namespace {

FtpStatus check_line(std::string_view line) {
  if (line.find_first_of("\r\n") != std::string_view::npos) {
    return connection_error("FTP command must not contain CR or LF");
  }
  if (line.find('\0') != std::string_view::npos) return connection_error(invalid_argument_text());
  return {};
}

}  // namespace

FtpStatus ControlConnection::send_line(std::string_view line) {
  return send_wire({line});
}

FtpStatus ControlConnection::send_lines(std::string_view first, std::string_view second) {
  return send_wire({first, second});
}

FtpStatus ControlConnection::send_wire(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    if (auto ok = check_line(line); !ok.ok()) return ok;
  }
  std::string wire;
  for (std::string_view line : lines) {
    debug_log([&] { return log_tag_ + " > " + command_for_log(line); });
    wire += line;
    wire += "\r\n";
  }
  FtpStatus sent = socket_.send_all(wire, wait_);
  wipe_secret(wire);  // a line may carry a password
  if (!sent.ok())
    debug_log([&] { return log_tag_ + " send failed: " + ftp_error_text(sent.error()); });
  return sent;
}

// Loops because a line may span several socket reads; when the stream ends midway, the part
// already received stays in `text`.
FtpResult<bool> ControlConnection::read_line(std::string& text) {
  for (;;) {
    if (begin_ == end_) {
      auto n = socket_.receive_some(buffer_.data(), buffer_.size(), wait_);
      if (!n.ok()) return std::move(n).take_error();
      if (n.value() == 0) return false;
      begin_ = 0;
      end_ = n.value();
    }
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    const size_t take = lf ? static_cast<const char*>(lf) - start + 1 : end_ - begin_;
    // `text` holds the whole reply so far, so the limit covers all its lines together, not each
    // one; exactly kMaxReplyBytes still passes.
    if (text.size() + take > kMaxReplyBytes) return reply_too_large();
    text.append(start, take);
    begin_ += take;
    if (lf) return true;
  }
}

FtpResult<FtpReply> ControlConnection::read_reply() {
  auto reply = read_whole_reply();
  if (reply.ok()) {
    debug_log([&] { return log_tag_ + " < " + reply_for_log(*reply); });
  } else {
    debug_log([&] { return log_tag_ + " no reply: " + ftp_error_text(reply.error()); });
  }
  return reply;
}

FtpResult<FtpReply> ControlConnection::read_whole_reply() {
  FtpReply reply;
  auto got = read_line(reply.text);
  if (!got.ok()) return std::move(got).take_error();
  if (!got.value()) {
    return connection_error(reply.text.empty() ? "connection closed before the response"
                                               : "connection closed during multiline response");
  }
  // Five bytes are three digits plus a CR LF; "226" with a bare LF has four and is malformed.
  if (reply.text.size() < 5 || code_of(reply.text) < 0) return malformed_reply();
  // An offset rather than a view is kept, because appending the next line may move the string's
  // storage. After an 8-byte first line "230-Hi" with CR LF, the second is checked from offset 8.
  size_t line_start = 0;
  while (!ends_reply(std::string_view(reply.text).substr(line_start))) {
    line_start = reply.text.size();
    got = read_line(reply.text);
    if (!got.ok()) return std::move(got).take_error();
    if (!got.value()) return connection_error("connection closed during multiline response");
  }
  reply.code = code_of(std::string_view(reply.text).substr(line_start));
  return reply;
}

}  // namespace sk
