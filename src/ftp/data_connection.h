// DataConnection: the data stream of one transfer (LIST, RETR, STOR), opened by
// open_data_connection and closed by finish_transfer, which reads the closing reply.
// Callers move data in chunks (downloads kDataChunkSize bytes, uploads kUploadStep) and may
// check for a cancel between chunks; each read and write waits under the session's bounds and
// cancel flag as they were when the transfer opened. A DataConnection is used by the thread that
// holds its session; the session must outlive it. Move-only.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "ftp/error.h"
#include "ftp/session.h"
#include "ftp/socket.h"

namespace sk {

inline constexpr size_t kDataChunkSize = 8192;
// How much an upload reads from its file and hands to write_all at once.
inline constexpr size_t kUploadStep = size_t(64) << 10;
// The most data a write_all leaves queued in the system that TCP has not sent yet
// (TCP_NOTSENT_LOWAT); a write waits, under the same bounds, until that has gone out.
inline constexpr int kUnsentLowWater = 32 << 10;

// How open_data_connection starts a transfer in passive mode; active mode always waits for
// each reply before the next step.
struct TransferStart {
  // PASV and the transfer command go out together and the data connection is made as soon as
  // the PASV reply arrives, which saves a round trip. Only while the session pipelines
  // transfers: a 425 or 503 to a command sent this way clears that for the session, and the
  // transfer starts again in the plain order.
  bool pipelined = false;
  // Answers as soon as the data connection is made; finish_transfer reads the transfer
  // command's first reply before its closing one. For an upload small enough for the system's
  // buffers: its data travels while the first reply does.
  bool defer_first_reply = false;
};

class DataConnection {
 public:
  DataConnection() = default;
  // An unfinished transfer is finished here like finish_transfer, and the outcome ignored.
  ~DataConnection();
  DataConnection(DataConnection&& other) noexcept;
  DataConnection& operator=(DataConnection&& other) noexcept;
  DataConnection(const DataConnection&) = delete;
  DataConnection& operator=(const DataConnection&) = delete;

  // Reads up to `size` bytes; 0 once the server has closed the data connection.
  FtpResult<size_t> read_some(char* buffer, size_t size);
  // Sends all of `bytes`, keeping at most kUnsentLowWater of them unsent in the system.
  FtpStatus write_all(std::string_view bytes);
  // True until the transfer is finished.
  bool is_open() const { return session_ != nullptr; }
  // Whether the transfer command went out together with its PASV.
  bool was_pipelined() const { return pipelined_; }

 private:
  DataConnection(FtpSession* session, Socket socket, IoWait wait)
      : session_(session), socket_(std::move(socket)), wait_(wait) {}
  void abandon();

  friend FtpResult<DataConnection> open_data_connection(FtpSession&, std::string_view,
                                                        std::initializer_list<int>, TransferStart);
  friend FtpStatus finish_transfer(FtpSession&, DataConnection&, std::string_view);

  // Keeps `result` when it is a wait that ended without the peer: a time-out or a cancel.
  template <class R>
  R note_wait_failure(R result);

  FtpSession* session_ = nullptr;  // not owned; null once the transfer is finished
  Socket socket_;
  IoWait wait_;
  std::optional<FtpError> stalled_;  // the time-out or cancel that ended a read or write
  bool pipelined_ = false;
  bool unsent_bound_set_ = false;    // TCP_NOTSENT_LOWAT, set by the first write_all
  std::vector<int> first_accepted_;  // a deferred first reply's codes; empty once read
};

// Sets up a data connection in the session's mode, sends `transfer_command` (for example
// command_line("RETR", path)) and reads its first reply, which must be one of `accepted`
// (150 or 125), unless `start` defers it. Fails with DataConnectionOpen while another
// transfer of the session is open.
// Passive: PASV (227); the port comes from the reply, the address is always the control
// peer's. Pipelined (see TransferStart), a refused or unusable PASV leaves the transfer
// command's reply owed; the session reads it before its next command. Active: a listener on the
// control connection's local address, PORT or EPRT (200), then up to the accept timeout for the
// control peer to connect (connections from any other address are closed). A refusal of the
// transfer command that arrives before the server connects ends the wait at once.
FtpResult<DataConnection> open_data_connection(FtpSession& session,
                                               std::string_view transfer_command,
                                               std::initializer_list<int> accepted,
                                               TransferStart start = {});

// Closes the data connection and reads the closing reply (226 or 250), after a deferred
// first reply (whose refusal is then the outcome). After a read or write
// of the data that timed out or was cancelled, no reply is waited for: the failure is
// answered again, and the session must be given up.
// With `next_command`, on a passive session that pipelines transfers and owes no reply, the
// next transfer's PASV and command go out as soon as the data connection is closed, before the
// closing reply is read: some servers send that reply only once they see the data connection
// closed, so the next transfer's set-up crosses the network while it comes. Its replies follow
// the closing reply; open_data_connection with the same command takes them up, and anything
// else the session is asked first gives that transfer up (FtpSession::transfer_ahead()).
FtpStatus finish_transfer(FtpSession& session, DataConnection& data,
                          std::string_view next_command = {});

}  // namespace sk
