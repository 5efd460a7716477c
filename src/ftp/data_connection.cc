/*
 * Opens, uses and closes the data stream of one transfer alongside the session's control
 * connection. open_data_connection takes the session's lock, obtains a socket in passive or active
 * mode and makes sure the transfer command's first reply has been read. Bytes then move through
 * read_some and write_all, which remember a time-out or cancel. finish_transfer closes the socket,
 * reads the closing reply and frees the session for the next transfer. The session's data_open_
 * flag allows one transfer at a time.
 */
#include "ftp/data_connection.h"

#include <poll.h>
#include <sys/socket.h>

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
      stalled_(std::move(other.stalled_)) {
  // The source no longer counts as open, so its destructor leaves the transfer to the new owner.
  other.session_ = nullptr;
}

DataConnection& DataConnection::operator=(DataConnection&& other) noexcept {
  if (this != &other) {
    // The transfer held so far must be ended before its session pointer is overwritten, or that
    // session's data_open_ would stay set and block later transfers. This can wait for a closing
    // reply.
    abandon();
    session_ = other.session_;
    socket_ = std::move(other.socket_);
    wait_ = other.wait_;
    stalled_ = std::move(other.stalled_);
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

FtpStatus DataConnection::write_all(std::string_view bytes) {
  return note_wait_failure(socket_.send_all(bytes, wait_));
}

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

FtpResult<DataConnection> open_data_connection(FtpSession& session,
                                               std::string_view transfer_command,
                                               std::initializer_list<int> accepted) {
  MutexLock hold(session.lock_);
  if (session.data_open_) return data_connection_open();
  FtpReply early;
  // No parsed reply has a negative code, so -1 marks that none was read while connecting. Passive
  // mode leaves it so, as does an active connect that came before the reply.
  early.code = -1;
  auto data = session.mode_ == DataMode::Passive
                  ? session.open_passive(transfer_command)
                  : session.open_active(transfer_command, accepted, &early);
  if (!data.ok()) return std::move(data).take_error();
  session.data_open_ = true;
  FtpResult<FtpReply> first = std::move(early);
  if (first->code < 0) {  // the reply was not read while waiting for the server to connect
    first = session.control_.read_reply();
    if (first.ok()) first = accept_reply(std::move(first).value(), accepted);
  }
  if (!first.ok()) {
    session.data_open_ = false;  // the data socket closes as `data` goes out of scope
    return std::move(first).take_error();
  }
  // The bounds are copied here, so a later set_wait on the control connection does not alter this
  // transfer.
  return DataConnection(&session, std::move(data).value(), session.control_.wait());
}

FtpStatus finish_transfer(FtpSession& session, DataConnection& data) {
  MutexLock hold(session.lock_);
  // Closing comes before reading the reply: in an upload the close is what tells the server that
  // the file is complete, and its closing reply follows from that.
  data.socket_.close();
  // Cleared before any return, so a failed finish is not repeated by the destructor.
  data.session_ = nullptr;
  session.data_open_ = false;
  // Reading on could mean waiting out another idle bound on a silent server. The closing reply may
  // still arrive later, so the next command could mistake it for its own answer.
  if (data.stalled_) return *data.stalled_;
  auto reply = session.control_.read_reply();
  if (!reply.ok()) return std::move(reply).take_error();
  auto closing = accept_reply(std::move(reply).value(), {226, 250});
  if (!closing.ok()) return std::move(closing).take_error();
  return {};
}

}  // namespace sk
