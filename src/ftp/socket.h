// Socket and SocketAddress: the POSIX TCP plumbing under the FTP engine. A Socket owns one
// file descriptor (close on exec) and closes it when destroyed; it is move-only. Every read
// and write waits with poll under an IoWait (ftp/io_wait.h) and blocks only the calling
// thread; a Socket is used by one thread at a time.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ftp/error.h"
#include "ftp/io_wait.h"

namespace sk {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  uint16_t port() const;
  // The numeric host in the address's own family ("127.0.0.1", "::1").
  std::string host_text() const;
  // True when both name the same host; an IPv4-mapped IPv6 address equals its IPv4 address.
  bool same_host(const SocketAddress& other) const;
  // This host with another port.
  SocketAddress with_port(uint16_t port) const;
};

// An IPv4 or IPv6 address literal (IPv6 without brackets) with `port`; none for other text.
std::optional<SocketAddress> parse_ip_literal(const std::string& text, uint16_t port);

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { close(); }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

  FtpResult<SocketAddress> local_address() const;
  FtpResult<SocketAddress> peer_address() const;

  // Writes all of `bytes` (no SIGPIPE); a failure is a Connection error. The idle bound of
  // `wait` starts again whenever some bytes went out.
  FtpStatus send_all(std::string_view bytes, const IoWait& wait = {}) const;
  // Reads at most `size` bytes; 0 at the end of the stream. Fails when nothing arrives within
  // the bounds of `wait`.
  FtpResult<size_t> receive_some(char* buffer, size_t size, const IoWait& wait = {}) const;

 private:
  int fd_ = -1;
};

// The receive buffer data connections ask for. The kernel's own tuning grows a buffer by what
// arrives per round trip, so on a fast link with a short round trip (loopback, a LAN) it stays
// near its 128 KiB start, and a fast server then stops every few dozen KiB for the window to
// open, which costs both ends a wake-up each time. A fixed buffer ends that tuning, so it is
// asked for only where the system grants all of it (net.core.rmem_max): a smaller one could
// hold back a distant server that the tuning would have served.
inline constexpr int kDataReceiveBuffer = 4 << 20;

// Opens a TCP connection to `address`. With a timeout, a connection not made in time fails
// with the Connection error "connection timed out"; without one the system's timeout holds.
// A set `cancel` ends the wait for the connection with cancelled_error(). A `receive_buffer`
// above 0 is asked for as above, before the connection is made.
// True when the peer of the connected socket `fd` has closed its side, with nothing of its
// left unread, within `within`: a server that ends its session right after a failure reply.
bool peer_hung_up(int fd, std::chrono::milliseconds within);

FtpResult<Socket> connect_tcp(const SocketAddress& address,
                              std::optional<std::chrono::milliseconds> timeout,
                              const CancelFlag* cancel = nullptr, int receive_buffer = 0);

// A non-blocking listening socket on `address` (port 0: the system chooses one); the
// connections it accepts take `receive_buffer` as connect_tcp does.
FtpResult<Socket> listen_tcp(const SocketAddress& address, int receive_buffer = 0);

}  // namespace sk
