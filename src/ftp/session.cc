/*
 * Drives a session's control connection. Public calls that touch guarded state take lock_ and pass
 * on to the _locked helpers, which expect it held. Since an FTP reply names no command, replies
 * are matched by order alone: command, login and send_quit therefore settle what earlier transfers
 * left unread before they send. read_greeting and read_quit_reply only read, so they belong right
 * after the connect and right after send_quit.
 */
#include "ftp/session.h"

#include <string>

#include "core/mutex.h"
#include "ftp/transcript.h"
#include "secrets/wipe.h"

namespace sk {

// Both addresses are read while `control` is still held here; a failure returns early and the
// socket closes with the parameter. The constructor is private, which rules out std::make_unique.
FtpResult<std::unique_ptr<FtpSession>> FtpSession::open(Socket control, DataMode mode, IoWait wait,
                                                        std::string_view host) {
  auto peer = control.peer_address();
  if (!peer.ok()) return std::move(peer).take_error();
  auto local = control.local_address();
  if (!local.ok()) return std::move(local).take_error();
  std::string tag = connection_log_tag(host, *peer, *local);
  return std::unique_ptr<FtpSession>(new FtpSession(std::move(control), mode, wait,
                                                    std::move(peer).value(),
                                                    std::move(local).value(), std::move(tag)));
}

// lock_ aside, control_ is the first member initialised, so it gets log_tag before the last
// initialiser moves the string into log_tag_. Members initialise in declaration order: moving
// log_tag_ above control_ in the class would hand over a moved-from tag.
FtpSession::FtpSession(Socket control, DataMode mode, IoWait wait, SocketAddress peer,
                       SocketAddress local, std::string log_tag)
    : control_(std::move(control), wait, log_tag),
      mode_(mode),
      peer_(peer),
      local_(local),
      log_tag_(std::move(log_tag)) {}

FtpStatus FtpSession::read_greeting() {
  MutexLock hold(lock_);
  auto reply = control_.read_reply();
  if (!reply.ok()) return std::move(reply).take_error();
  auto accepted = accept_reply(std::move(reply).value(), {220});
  if (!accepted.ok()) return std::move(accepted).take_error();
  return {};
}

FtpResult<FtpReply> FtpSession::command(std::string_view line,
                                        std::initializer_list<int> accepted) {
  MutexLock hold(lock_);
  return command_locked(line, accepted);
}

// The count drops only after a reply was read, whatever its code. With 2 owed and the second read
// failing, owed_replies_ stays at 1.
FtpStatus FtpSession::drain_owed_replies_locked() {
  for (; owed_replies_ > 0; --owed_replies_) {
    auto reply = control_.read_reply();
    if (!reply.ok()) return std::move(reply).take_error();
  }
  return {};
}

FtpStatus FtpSession::settle_locked() {
  if (auto ahead = drop_transfer_ahead_locked(); !ahead.ok()) return ahead;
  return drain_owed_replies_locked();
}

FtpResult<FtpReply> FtpSession::command_locked(std::string_view line,
                                               std::initializer_list<int> accepted) {
  if (auto owed = settle_locked(); !owed.ok()) return std::move(owed).take_error();
  if (auto sent = control_.send_line(line); !sent.ok()) return std::move(sent).take_error();
  auto reply = control_.read_reply();
  if (!reply.ok()) return reply;
  return accept_reply(std::move(reply).value(), accepted);
}

FtpStatus FtpSession::login(std::string_view user, std::string_view password) {
  MutexLock hold(lock_);
  auto reply = command_locked(command_line("USER", user), {230, 331});
  if (!reply.ok()) return std::move(reply).take_error();
  if (reply->code == 230) return {};
  std::string line = command_line("PASS", password);
  auto pass = command_locked(line, {230});
  // Runs before the outcome is examined, so a refused PASS line is wiped like an accepted one.
  wipe_secret(line);
  if (!pass.ok()) return std::move(pass).take_error();
  return {};
}

// Replaces only the cancel pointer and keeps the other bounds. The flag itself is not copied, so
// it must outlive its use here.
void FtpSession::set_cancel(const CancelFlag* cancel) {
  MutexLock hold(lock_);
  IoWait wait = control_.wait();
  wait.cancel = cancel;
  control_.set_wait(wait);
}

void FtpSession::set_deadline_locked(std::chrono::steady_clock::time_point deadline) {
  IoWait wait = control_.wait();
  wait.deadline = deadline;
  control_.set_wait(wait);
}

// The deadline is set before settling, so reading old replies counts against it too. It stays in
// the connection's wait afterwards.
FtpStatus FtpSession::send_quit(std::chrono::steady_clock::time_point deadline) {
  MutexLock hold(lock_);
  set_deadline_locked(deadline);
  if (auto owed = settle_locked(); !owed.ok()) return owed;
  return control_.send_line(command_line("QUIT"));
}

FtpStatus FtpSession::read_quit_reply(std::chrono::steady_clock::time_point deadline) {
  MutexLock hold(lock_);
  set_deadline_locked(deadline);
  auto reply = control_.read_reply();
  if (!reply.ok()) return std::move(reply).take_error();
  auto accepted = accept_reply(std::move(reply).value(), {221});
  if (!accepted.ok()) return std::move(accepted).take_error();
  return {};
}

bool FtpSession::data_connection_open() const {
  MutexLock hold(lock_);
  return data_open_;
}

// Only the descriptor number is taken under the lock, so the session must stay open during the
// wait. A closed socket (-1) gives false without polling.
bool FtpSession::server_hung_up(std::chrono::milliseconds within) const {
  int fd;
  {
    MutexLock hold(lock_);
    fd = control_.socket().fd();
  }
  return fd >= 0 && peer_hung_up(fd, within);
}

bool FtpSession::pipelines_transfers() const {
  MutexLock hold(lock_);
  return pipelining_;
}

FtpSession::TransferAhead FtpSession::transfer_ahead() const {
  MutexLock hold(lock_);
  return {ahead_, ahead_sent_};
}

void FtpSession::note_transfer_ahead_locked(std::string_view command) {
  ahead_ = std::string(command);
  ahead_sent_ = std::chrono::steady_clock::now();
}

}  // namespace sk
