// DataConnection: the data stream of one transfer (LIST, RETR, STOR), opened by
// open_data_connection and closed by finish_transfer, which reads the closing reply.
// Callers move data in chunks of at most kDataChunkSize bytes and may check for a cancel
// between chunks; each read and write waits under the session's bounds and cancel flag as
// they were when the transfer opened. A DataConnection is used by the thread that holds its
// session; the session must outlive it. Move-only.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "ftp/error.h"
#include "ftp/session.h"
#include "ftp/socket.h"

namespace sk {

inline constexpr size_t kDataChunkSize = 8192;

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
  // Sends all of `bytes`.
  FtpStatus write_all(std::string_view bytes);
  // True until the transfer is finished.
  bool is_open() const { return session_ != nullptr; }

 private:
  DataConnection(FtpSession* session, Socket socket, IoWait wait)
      : session_(session), socket_(std::move(socket)), wait_(wait) {}
  void abandon();

  friend FtpResult<DataConnection> open_data_connection(FtpSession&, std::string_view,
                                                        std::initializer_list<int>);
  friend FtpStatus finish_transfer(FtpSession&, DataConnection&);

  // Keeps `result` when it is a wait that ended without the peer: a time-out or a cancel.
  template <class R>
  R note_wait_failure(R result);

  FtpSession* session_ = nullptr;  // not owned; null once the transfer is finished
  Socket socket_;
  IoWait wait_;
  std::optional<FtpError> stalled_;  // the time-out or cancel that ended a read or write
};

// Sets up a data connection in the session's mode, sends `transfer_command` (for example
// command_line("RETR", path)) and reads its first reply, which must be one of `accepted`
// (150 or 125). Fails with DataConnectionOpen while another transfer of the session is open.
// Passive: PASV (227); the port comes from the reply, the address is always the control
// peer's. Active: a listener on the control connection's local address, PORT or EPRT (200),
// then up to the accept timeout for the control peer to connect (connections from any other
// address are closed). A refusal of the transfer command that arrives before the server
// connects ends the wait at once.
FtpResult<DataConnection> open_data_connection(FtpSession& session,
                                               std::string_view transfer_command,
                                               std::initializer_list<int> accepted);

// Closes the data connection and reads the closing reply (226 or 250). After a read or write
// of the data that timed out or was cancelled, no reply is waited for: the failure is
// answered again, and the session must be given up.
FtpStatus finish_transfer(FtpSession& session, DataConnection& data);

}  // namespace sk
