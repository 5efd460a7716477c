#include "ftp/data_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "core/debug_log.h"
#include "core/mutex.h"
#include "core/unicode.h"
#include "ftp/address_text.h"

namespace sk {

DataConnection::~DataConnection() {
  abandon();
}

DataConnection::DataConnection(DataConnection&& other) noexcept
    : session_(other.session_),
      socket_(std::move(other.socket_)),
      wait_(other.wait_),
      stalled_(std::move(other.stalled_)),
      pipelined_(other.pipelined_),
      unsent_bound_set_(other.unsent_bound_set_),
      first_accepted_(std::move(other.first_accepted_)) {
  other.session_ = nullptr;
}

DataConnection& DataConnection::operator=(DataConnection&& other) noexcept {
  if (this != &other) {
    abandon();
    session_ = other.session_;
    socket_ = std::move(other.socket_);
    wait_ = other.wait_;
    stalled_ = std::move(other.stalled_);
    pipelined_ = other.pipelined_;
    unsent_bound_set_ = other.unsent_bound_set_;
    first_accepted_ = std::move(other.first_accepted_);
    other.session_ = nullptr;
  }
  return *this;
}

void DataConnection::abandon() {
  // Covers default-constructed, moved-from and already finished objects.
  if (session_ == nullptr) return;
  FtpStatus finished = finish_transfer(*session_, *this);
  if (!finished.ok())
    debug_log([&] {
      return session_->log_tag() + " abandoned transfer: " + ftp_error_text(finished.error());
    });
}

template <class R>
R DataConnection::note_wait_failure(R result) {
  // Other errors are not kept, so after them finish_transfer still reads the server's closing
  // reply.
  if (!result.ok() && ended_waiting(result.error())) stalled_ = result.error();
  return result;
}

FtpResult<size_t> DataConnection::read_some(char* buffer, size_t size) {
  return note_wait_failure(socket_.receive_some(buffer, size, wait_));
}

// With little unsent data in the socket, TCP sends each write's bytes right away from this
// thread, while they are fresh in the cache, instead of the server's acknowledgements sending
// them later on the server's time. Against a server on this machine (vsftpd writing to tmpfs)
// that took a quarter off its CPU per byte. Only a hint: without the option it sends as before.
FtpStatus DataConnection::write_all(std::string_view bytes) {
  if (!unsent_bound_set_) {
    const int low_water = kUnsentLowWater;
    (void)::setsockopt(socket_.fd(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &low_water, sizeof low_water);
    unsent_bound_set_ = true;
  }
  return note_wait_failure(socket_.send_all(bytes, wait_));
}

namespace {

// The replies that tell a transfer command came too early for the server: it wanted its data
// connection made first.
bool refuses_early_command(const FtpError& error) {
  return error.kind == FtpError::Kind::UnexpectedReply && (error.code == 425 || error.code == 503);
}

}  // namespace

// The transfer command goes out before the connect, and its reply is left unread for
// open_data_connection.
FtpResult<Socket> FtpSession::open_passive(std::string_view transfer_command) {
  auto reply = command_locked(command_line("PASV"), {227});
  if (!reply.ok()) return std::move(reply).take_error();
  if (!is_valid_utf8(reply->text)) return malformed_reply();
  const auto port = pasv_port(reply->text);
  // Reached with a 227 reply whose text holds no usable port; the reply is passed on as unexpected
  // despite its accepted code.
  if (!port) return unexpected_reply(reply->code, std::move(reply->text));
  if (auto sent = control_.send_line(transfer_command); !sent.ok())
    return std::move(sent).take_error();
  return connect_tcp(peer_.with_port(*port), control_.wait().idle, control_.wait().cancel,
                     kDataReceiveBuffer);
}

// PASV and the transfer command in one write. Whatever ends this before the data connection
// is tried leaves the transfer command's reply owed.
// A transfer sent ahead with this very command has its PASV reply next.
FtpResult<Socket> FtpSession::open_passive_pipelined(std::string_view transfer_command) {
  if (!ahead_.empty() && ahead_ == transfer_command) {
    ahead_.clear();
  } else {
    if (auto owed = settle_locked(); !owed.ok()) return std::move(owed).take_error();
    if (auto sent = control_.send_lines(command_line("PASV"), transfer_command); !sent.ok())
      return std::move(sent).take_error();
  }
  auto reply = control_.read_reply();
  if (!reply.ok()) return std::move(reply).take_error();
  ++owed_replies_;
  auto pasv = accept_reply(std::move(reply).value(), {227});
  if (!pasv.ok()) return std::move(pasv).take_error();
  if (!is_valid_utf8(pasv->text)) return malformed_reply();
  const auto port = pasv_port(pasv->text);
  if (!port) return unexpected_reply(pasv->code, std::move(pasv->text));
  --owed_replies_;
  auto data = connect_tcp(peer_.with_port(*port), control_.wait().idle, control_.wait().cancel,
                          kDataReceiveBuffer);
  if (data.ok() || ended_waiting(data.error())) return data;
  // A server that refused the command at once may have closed its listener before we came:
  // its reply says why.
  auto refusal = control_.read_reply();
  if (refusal.ok() && refusal->code >= 400)
    return unexpected_reply(refusal->code, std::move(refusal->text));
  return data;
}

// The server waits for the data connection of the transfer ahead before it answers anything
// else, so it is made and closed at once; whatever the transfer's replies say is dropped.
FtpStatus FtpSession::drop_transfer_ahead_locked() {
  if (ahead_.empty()) return {};
  ahead_.clear();
  auto reply = control_.read_reply();
  if (!reply.ok()) return std::move(reply).take_error();
  const auto port = reply->code == 227 && is_valid_utf8(reply->text) ? pasv_port(reply->text)
                                                                     : std::optional<uint16_t>();
  if (!port) {
    ++owed_replies_;  // the transfer command's refusal
    return drain_owed_replies_locked();
  }
  {
    auto data = connect_tcp(peer_.with_port(*port), control_.wait().idle, control_.wait().cancel,
                            kDataReceiveBuffer);
    if (!data.ok() && ended_waiting(data.error())) return std::move(data).take_error();
  }  // closed unread
  auto first = control_.read_reply();
  if (!first.ok()) return std::move(first).take_error();
  if (first->code >= 200) return {};  // refused: no closing reply follows
  auto closing = control_.read_reply();
  if (!closing.ok()) return std::move(closing).take_error();
  return {};
}

FtpResult<Socket> FtpSession::open_active(std::string_view transfer_command,
                                          std::initializer_list<int> accepted,
                                          FtpReply* early_reply) {
  // Port 0 lets the system pick a free port, which is why the bound address is read back before it
  // is announced.
  auto listener = listen_tcp(local_.with_port(0), kDataReceiveBuffer);
  if (!listener.ok()) return listener;
  auto bound = listener->local_address();
  if (!bound.ok()) return std::move(bound).take_error();
  auto announced = command_locked(active_command(*bound), {200});
  if (!announced.ok()) return std::move(announced).take_error();
  if (auto sent = control_.send_line(transfer_command); !sent.ok())
    return std::move(sent).take_error();
  return accept_data(*listener, accepted, early_reply);
}

// Waits for the control peer to connect to `listener`. The control connection is watched as
// well: a server that refuses the transfer command never connects, and its reply ends the
// wait; an accepted preliminary reply is kept in `early_reply` for the caller.
FtpResult<Socket> FtpSession::accept_data(const Socket& listener,
                                          std::initializer_list<int> accepted,
                                          FtpReply* early_reply) {
  const auto deadline = std::chrono::steady_clock::now() + accept_timeout_;
  bool have_reply = false;
  for (;;) {
    if (control_.wait().cancelled()) return cancelled_error();
    pollfd fds[2] = {{listener.fd(), POLLIN, 0}, {control_.socket().fd(), POLLIN, 0}};
    // Only the first reply is taken here. Once it is in, the control connection is left alone, so
    // that a closing reply arriving early remains for finish_transfer.
    const bool watch_control = !have_reply;
    // poll sees only bytes still in the socket, not those already in the read buffer, so buffered
    // input must not be waited for. Otherwise the short interval lets the loop recheck the cancel
    // flag and the deadline.
    const int timeout =
        watch_control && control_.has_buffered_input() ? 0 : int(kActivePollInterval.count());
    if (::poll(fds, watch_control ? 2 : 1, timeout) < 0 && errno != EINTR) {
      return os_connection_error(errno);
    }
    // The listener is looked at first: if the server has connected and replied at once, the socket
    // is returned and the reply stays unread for open_data_connection.
    if (fds[0].revents != 0) {
      SocketAddress from;
      from.length = sizeof from.storage;
      Socket data(::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&from.storage), &from.length,
                            SOCK_CLOEXEC));
      if (data.is_open()) {
        if (from.same_host(peer_)) return data;
        continue;  // someone else: closed by the Socket going out of scope
      }
      // A pending connection can vanish between poll and accept4; that and an interrupting signal
      // only lead to another round.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return os_connection_error(errno);
      }
    }
    if (watch_control && (fds[1].revents != 0 || control_.has_buffered_input())) {
      auto reply = control_.read_reply();
      if (!reply.ok()) return std::move(reply).take_error();
      auto ok = accept_reply(std::move(reply).value(), accepted);
      if (!ok.ok()) return std::move(ok).take_error();
      *early_reply = std::move(ok).value();
      have_reply = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return connection_error("operation would block");
    }
  }
}

// The data socket of one start of a transfer and, when it was read, the first reply.
struct StartedTransfer {
  Socket data;
  FtpReply first{-1, {}};  // code -1: not read yet
};

FtpResult<StartedTransfer> FtpSession::start_transfer(std::string_view transfer_command,
                                                      std::initializer_list<int> accepted,
                                                      bool pipelined) {
  StartedTransfer started;
  FtpReply early;
  early.code = -1;
  auto data = mode_ == DataMode::Active ? open_active(transfer_command, accepted, &early)
              : pipelined               ? open_passive_pipelined(transfer_command)
                                        : open_passive(transfer_command);
  if (!data.ok()) return std::move(data).take_error();
  started.data = std::move(data).value();
  if (early.code >= 0) started.first = std::move(early);
  return started;
}

FtpResult<FtpReply> FtpSession::read_first_reply(std::initializer_list<int> accepted) {
  auto first = control_.read_reply();
  if (!first.ok()) return first;
  return accept_reply(std::move(first).value(), accepted);
}

FtpResult<DataConnection> open_data_connection(FtpSession& session,
                                               std::string_view transfer_command,
                                               std::initializer_list<int> accepted,
                                               TransferStart start) {
  MutexLock hold(session.lock_);
  if (session.data_open_) return data_connection_open();
  // A transfer sent ahead with this command has its replies on the way.
  const bool ahead = !session.ahead_.empty() && session.ahead_ == transfer_command;
  const bool pipelined =
      (start.pipelined || ahead) && session.pipelining_ && session.mode_ == DataMode::Passive;
  auto started = session.start_transfer(transfer_command, accepted, pipelined);
  if (!started.ok()) return std::move(started).take_error();
  if (pipelined && start.defer_first_reply) {
    session.data_open_ = true;
    DataConnection data(&session, std::move(started->data), session.control_.wait());
    data.pipelined_ = true;
    data.first_accepted_.assign(accepted.begin(), accepted.end());
    return data;
  }
  FtpResult<FtpReply> first = std::move(started->first);
  if (first->code < 0) first = session.read_first_reply(accepted);
  if (pipelined && !first.ok() && refuses_early_command(first.error())) {
    session.pipelining_ = false;  // this server wants the data connection first
    started->data.close();
    started = session.start_transfer(transfer_command, accepted, false);
    if (!started.ok()) return std::move(started).take_error();
    first = session.read_first_reply(accepted);  // passive: not read while connecting
  }
  if (!first.ok()) return std::move(first).take_error();  // the data socket closes with it
  session.data_open_ = true;
  DataConnection data(&session, std::move(started->data), session.control_.wait());
  data.pipelined_ = pipelined && session.pipelining_;
  return data;
}

FtpStatus finish_transfer(FtpSession& session, DataConnection& data,
                          std::string_view next_command) {
  MutexLock hold(session.lock_);
  data.socket_.close();
  data.session_ = nullptr;
  session.data_open_ = false;
  if (data.stalled_) return *data.stalled_;
  if (!next_command.empty() && data.first_accepted_.empty() && session.pipelining_ &&
      session.mode_ == DataMode::Passive && session.owed_replies_ == 0 && session.ahead_.empty()) {
    if (auto sent = session.control_.send_lines(command_line("PASV"), next_command); !sent.ok())
      return sent;
    session.note_transfer_ahead_locked(next_command);
  }
  if (!data.first_accepted_.empty()) {
    std::vector<int> codes = std::move(data.first_accepted_);
    data.first_accepted_.clear();
    auto first = session.control_.read_reply();
    if (!first.ok()) return std::move(first).take_error();
    if (std::find(codes.begin(), codes.end(), first->code) == codes.end()) {
      FtpError refused = unexpected_reply(first->code, std::move(first->text));
      if (refuses_early_command(refused)) session.pipelining_ = false;
      return refused;
    }
  }
  auto reply = session.control_.read_reply();
  if (!reply.ok()) return std::move(reply).take_error();
  auto closing = accept_reply(std::move(reply).value(), {226, 250});
  if (!closing.ok()) return std::move(closing).take_error();
  return {};
}

}  // namespace sk
