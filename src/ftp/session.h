// FtpSession: one FTP control connection with its data-connection state: the data mode, the
// flag telling that a data connection is open, and the address rules of both modes.
// Sessions are made by ftp_connect (ftp/connect.h) and owned by one holder at a time; the
// control lock below only serialises the exchanges of that holder. Calls block the calling
// thread (a blocking-pool task or a job thread), each wait at most the session's idle bound
// (ftp/io_wait.h); a holder may give the session its cancel flag, which ends every wait of the
// control and data connections within kCancelPollInterval.
#pragma once

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/mutex.h"
#include "ftp/control_connection.h"
#include "ftp/error.h"
#include "ftp/io_wait.h"
#include "ftp/listing_way.h"
#include "ftp/socket.h"

namespace sk {

// Passive: PASV, and the data connection goes to the control connection's peer address on the
// port of the reply. Active: PORT/EPRT, and only the control peer may connect back.
enum class DataMode { Passive, Active };

inline constexpr std::chrono::milliseconds kActiveAcceptTimeout{30000};
inline constexpr std::chrono::milliseconds kActivePollInterval{100};

class DataConnection;
struct TransferStart;
struct StartedTransfer;

class FtpSession {
 public:
  // Takes over a connected control socket whose greeting has not been read yet; `wait` bounds
  // every read and write on it and on its data connections. `host` names the server in the
  // diagnostic log (the peer's address when empty).
  static FtpResult<std::unique_ptr<FtpSession>> open(Socket control, DataMode mode,
                                                     IoWait wait = {}, std::string_view host = {});
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Reads the greeting, which must be 220.
  FtpStatus read_greeting();

  // Sends `line` (see command_line) and reads one reply, accepted when its code is one of
  // `accepted`; any other code is an UnexpectedReply.
  FtpResult<FtpReply> command(std::string_view line, std::initializer_list<int> accepted);

  // "USER {user}" (230 or 331); after 331 "PASS {password}" (230). One hold of the lock.
  FtpStatus login(std::string_view user, std::string_view password);

  // The holder's cancel flag (none: only the bounds end a wait). The holder clears it before
  // it gives the session away; a session whose wait was cancelled must not be used again.
  void set_cancel(const CancelFlag* cancel);

  // "QUIT" (221) in two halves, so that many sessions can send theirs before any waits for
  // the answer; nothing waits beyond `deadline`.
  FtpStatus send_quit(std::chrono::steady_clock::time_point deadline);
  FtpStatus read_quit_reply(std::chrono::steady_clock::time_point deadline);

  DataMode mode() const { return mode_; }
  // The connection's name in the diagnostic log (ftp/transcript.h).
  const std::string& log_tag() const { return log_tag_; }
  const SocketAddress& peer() const { return peer_; }
  const SocketAddress& local() const { return local_; }
  bool data_connection_open() const;
  // Whether the server closed the control connection, within `within`, after its last reply
  // (see peer_hung_up). No lock is held while waiting.
  bool server_hung_up(std::chrono::milliseconds within) const;
  // Whether transfer commands still go out together with their PASV (data_connection.h);
  // false once the server refused one sent that way.
  bool pipelines_transfers() const;
  // The transfer command that went out ahead, with its PASV, before the closing reply of the
  // transfer before it was read (finish_transfer's `next_command`), and when; an empty command
  // when none waits.
  struct TransferAhead {
    std::string command;
    std::chrono::steady_clock::time_point sent_at;
  };
  TransferAhead transfer_ahead() const;

  // How long active mode waits for the server's data connection (30 s). Tests shorten it.
  void set_accept_timeout(std::chrono::milliseconds timeout) { accept_timeout_ = timeout; }

  // What the folder listings of this session found out about the server (ftp/remote_list.h).
  // Only the session's holder uses it.
  ListingWay& listing_way() { return listing_way_; }

 private:
  FtpSession(Socket control, DataMode mode, IoWait wait, SocketAddress peer, SocketAddress local,
             std::string log_tag);
  // The control connection's bounds with `deadline`; lock_ held.
  void set_deadline_locked(std::chrono::steady_clock::time_point deadline) SK_REQUIRES(lock_);

  FtpResult<FtpReply> command_locked(std::string_view line, std::initializer_list<int> accepted)
      SK_REQUIRES(lock_);
  FtpResult<Socket> open_passive(std::string_view transfer_command) SK_REQUIRES(lock_);
  FtpResult<Socket> open_passive_pipelined(std::string_view transfer_command) SK_REQUIRES(lock_);
  // The data socket of a transfer in the session's mode, the transfer command sent.
  FtpResult<StartedTransfer> start_transfer(std::string_view transfer_command,
                                            std::initializer_list<int> accepted, bool pipelined)
      SK_REQUIRES(lock_);
  FtpResult<FtpReply> read_first_reply(std::initializer_list<int> accepted) SK_REQUIRES(lock_);
  // Reads and drops the replies owed to commands whose outcome no longer matters.
  FtpStatus drain_owed_replies_locked() SK_REQUIRES(lock_);
  // Gives up the transfer sent ahead, if any, so that the next command's reply is its own:
  // its PASV reply is read, its data connection made and closed at once, and its replies read
  // and dropped.
  FtpStatus drop_transfer_ahead_locked() SK_REQUIRES(lock_);
  // What a session owes before its next command: the transfer ahead given up, then the owed
  // replies read.
  FtpStatus settle_locked() SK_REQUIRES(lock_);
  FtpResult<Socket> open_active(std::string_view transfer_command,
                                std::initializer_list<int> accepted, FtpReply* early_reply)
      SK_REQUIRES(lock_);
  FtpResult<Socket> accept_data(const Socket& listener, std::initializer_list<int> accepted,
                                FtpReply* early_reply) SK_REQUIRES(lock_);

  friend FtpResult<DataConnection> open_data_connection(FtpSession&, std::string_view,
                                                        std::initializer_list<int>, TransferStart);
  friend FtpStatus finish_transfer(FtpSession&, DataConnection&, std::string_view);
  void note_transfer_ahead_locked(std::string_view command) SK_REQUIRES(lock_);

  mutable Mutex lock_;  // the control connection's lock
  ControlConnection control_ SK_GUARDED_BY(lock_);
  bool data_open_ SK_GUARDED_BY(lock_) = false;  // a transfer's data connection exists
  // The server takes a transfer command sent before its data connection is made; cleared for
  // the rest of the session by the first refusal of one.
  bool pipelining_ SK_GUARDED_BY(lock_) = true;
  // Replies still to come for commands sent together with one that failed (a transfer command
  // after a refused PASV): read before the next command, so that replies stay in step.
  int owed_replies_ SK_GUARDED_BY(lock_) = 0;
  // The transfer command sent ahead with its PASV (see transfer_ahead()): its replies come
  // before any other command's, and open_data_connection with the same command takes them up.
  std::string ahead_ SK_GUARDED_BY(lock_);
  std::chrono::steady_clock::time_point ahead_sent_ SK_GUARDED_BY(lock_);
  const DataMode mode_;
  const SocketAddress peer_;   // the control connection's peer
  const SocketAddress local_;  // the control connection's own address (what PORT advertises)
  const std::string log_tag_;
  std::chrono::milliseconds accept_timeout_ = kActiveAcceptTimeout;
  ListingWay listing_way_;  // the holder's alone, like the session itself
};

}  // namespace sk
