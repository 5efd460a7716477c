/*
 * Wraps POSIX TCP sockets for the FTP code. connect_tcp and listen_tcp create a descriptor through
 * new_socket, and the Socket holding it closes it on every early return. Transfers try the kernel
 * call first and go to wait_ready only when it would block, so one loop serves blocking and
 * non-blocking descriptors alike. Addresses stay in sockaddr_storage, and ss_family decides how
 * they are read.
 */
#include "ftp/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "core/os_error.h"

namespace sk {

namespace {

// The IPv4 form of an address: itself, or the embedded address of an IPv4-mapped IPv6 one.
std::optional<in_addr> as_ipv4(const SocketAddress& a) {
  if (a.family() == AF_INET) return reinterpret_cast<const sockaddr_in&>(a.storage).sin_addr;
  if (a.family() == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a.storage).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&in6)) {
      in_addr v4;
      // The last four of the sixteen bytes hold the IPv4 address, already in network order, so
      // they are copied without swapping.
      std::memcpy(&v4, in6.s6_addr + 12, 4);
      return v4;
    }
  }
  return std::nullopt;
}

FtpResult<SocketAddress> socket_name(int fd, bool peer) {
  SocketAddress a;
  // The length is both input and output: the kernel needs the room available here and replaces it
  // with the real size, which bind and connect later rely on.
  a.length = sizeof a.storage;
  auto* sa = reinterpret_cast<sockaddr*>(&a.storage);
  const int rc = peer ? ::getpeername(fd, sa, &a.length) : ::getsockname(fd, sa, &a.length);
  if (rc != 0) return os_connection_error(errno);
  return a;
}

FtpResult<Socket> new_socket(int family, bool non_blocking) {
  // Setting close-on-exec at creation leaves no moment in which another thread's fork and exec
  // could inherit the descriptor.
  const int flags = SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0);
  Socket s(::socket(family, flags, 0));
  if (!s.is_open()) return os_connection_error(errno);
  return s;
}

// Waits for a non-blocking connect to finish and reports its outcome.
FtpStatus finish_connect(const Socket& s, std::chrono::milliseconds timeout,
                         const CancelFlag* cancel) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  if (auto ready = wait_ready(s.fd(), POLLOUT, end, cancel); !ready.ok()) {
    // wait_ready can also fail through cancellation, so the clock decides: past the end it is
    // reported as a timeout, before it the original error is kept.
    if (std::chrono::steady_clock::now() >= end) return connection_error("connection timed out");
    return ready;
  }
  int err = 0;
  socklen_t len = sizeof err;
  // A failed connect makes the socket writable too, so POLLOUT alone proves nothing; SO_ERROR
  // holds the actual outcome, 0 meaning connected.
  if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
  if (err != 0) return os_connection_error(err);
  return {};
}

bool would_block(int err) {
  return err == EAGAIN || err == EWOULDBLOCK;
}

// The largest receive buffer a socket may ask for (net.core.rmem_max); 0 when unknown. Read
// once: it is the system's setting, not ours.
int receive_buffer_limit() {
  // The function-local static is initialised once, even with several threads calling. An
  // unreadable or negative value becomes 0, which makes ask_receive_buffer ask for nothing, and a
  // value beyond int is clamped.
  static const int limit = [] {
    long value = 0;
    std::ifstream in("/proc/sys/net/core/rmem_max");
    if (!(in >> value) || value < 0) return 0;
    return static_cast<int>(std::min<long>(value, std::numeric_limits<int>::max()));
  }();
  return limit;
}

// Asks for a fixed receive buffer of `bytes` when the system grants all of it; else leaves the
// kernel's tuning. Only a hint: a refusal leaves the socket as it was.
void ask_receive_buffer(const Socket& s, int bytes) {
  // For kDataReceiveBuffer, 4 << 20 = 4194304 bytes, a system limit of 1048576 leaves the socket
  // alone, while a limit of 4194304 or more lets the request through.
  if (bytes <= 0 || receive_buffer_limit() < bytes) return;
  (void)::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace

uint16_t SocketAddress::port() const {
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  if (family() == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  }
  return 0;
}

// The zeroed buffer makes the result an empty string for a family other than IPv4 and IPv6.
std::string SocketAddress::host_text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (family() == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, buf, sizeof buf);
  } else if (family() == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, buf,
                sizeof buf);
  }
  return buf;
}

bool SocketAddress::same_host(const SocketAddress& other) const {
  const auto a = as_ipv4(*this);
  const auto b = as_ipv4(other);
  // Once either side has an IPv4 form, both must have one and the same; an IPv4 address never
  // equals a genuine IPv6 one. Ports play no part.
  if (a || b) return a && b && a->s_addr == b->s_addr;
  if (family() != AF_INET6 || other.family() != AF_INET6) return false;
  const auto& x = reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr;
  const auto& y = reinterpret_cast<const sockaddr_in6&>(other.storage).sin6_addr;
  return std::memcmp(&x, &y, sizeof x) == 0;
}

SocketAddress SocketAddress::with_port(uint16_t port) const {
  SocketAddress a = *this;
  if (family() == AF_INET) reinterpret_cast<sockaddr_in&>(a.storage).sin_port = htons(port);
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6&>(a.storage).sin6_port = htons(port);
  return a;
}

std::optional<SocketAddress> parse_ip_literal(const std::string& text, uint16_t port) {
  SocketAddress a;
  auto& v4 = reinterpret_cast<sockaddr_in&>(a.storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    a.length = sizeof(sockaddr_in);
    return a;
  }
  // Starts again from zeroes, so nothing the IPv4 attempt wrote remains under the IPv6 fields,
  // which overlay the same storage.
  a = SocketAddress{};
  auto& v6 = reinterpret_cast<sockaddr_in6&>(a.storage);
  if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    a.length = sizeof(sockaddr_in6);
    return a;
  }
  return std::nullopt;
}

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check a self-move would close the very descriptor it should keep.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  // Forgetting the number makes a second close, or the destructor, harmless: the system may
  // already have given the same number to another file.
  fd_ = -1;
}

FtpResult<SocketAddress> Socket::local_address() const {
  return socket_name(fd_, false);
}

FtpResult<SocketAddress> Socket::peer_address() const {
  return socket_name(fd_, true);
}

// Both calls below never block in the kernel (MSG_DONTWAIT): when the socket is not ready they
// wait in wait_ready, under the bounds of `wait`, and try again.
FtpStatus Socket::send_all(std::string_view bytes, const IoWait& wait) const {
  auto end = wait.end_from_now();
  while (!bytes.empty()) {
    if (wait.cancelled()) return cancelled_error();
    const ssize_t n = retry_eintr(
        [&] { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT); });
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      end = wait.end_from_now();
      continue;
    }
    if (!would_block(errno)) return os_connection_error(errno);
    if (auto ready = wait_ready(fd_, POLLOUT, end, wait.cancel); !ready.ok()) return ready;
  }
  return {};
}

// Returns with the first bytes that arrive, not with a full buffer, so one bound fixed at the
// start is enough. A `size` of 0 would also return 0 and look like the end of the stream.
FtpResult<size_t> Socket::receive_some(char* buffer, size_t size, const IoWait& wait) const {
  const auto end = wait.end_from_now();
  for (;;) {
    if (wait.cancelled()) return cancelled_error();
    const ssize_t n = retry_eintr([&] { return ::recv(fd_, buffer, size, MSG_DONTWAIT); });
    if (n >= 0) return static_cast<size_t>(n);
    if (!would_block(errno)) return os_connection_error(errno);
    if (auto ready = wait_ready(fd_, POLLIN, end, wait.cancel); !ready.ok()) {
      return std::move(ready).take_error();
    }
  }
}

bool peer_hung_up(int fd, std::chrono::milliseconds within) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(within.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  char byte;
  ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // Peeking leaves the stream untouched for the next reader. A waiting byte gives 1 and so false,
  // even if the peer has closed behind it; only 0, the end of the stream, counts as hung up.
  return got == 0;
}

FtpResult<Socket> connect_tcp(const SocketAddress& address,
                              std::optional<std::chrono::milliseconds> timeout,
                              const CancelFlag* cancel, int receive_buffer) {
  auto s = new_socket(address.family(), timeout.has_value());
  if (!s.ok()) return s;
  ask_receive_buffer(*s, receive_buffer);  // before the handshake, which sets the window scale
  const auto* sa = reinterpret_cast<const sockaddr*>(&address.storage);
  if (::connect(s->fd(), sa, address.length) != 0) {
    // EINPROGRESS is the normal start of a non-blocking connect; any other error is final, as is
    // every failure of the blocking connect used without a timeout.
    if (!timeout || errno != EINPROGRESS) return os_connection_error(errno);
    if (auto st = finish_connect(*s, *timeout, cancel); !st.ok()) return std::move(st).take_error();
  }
  if (timeout) {
    // Reads and writes wait in poll and pass MSG_DONTWAIT; the mode itself goes back to
    // blocking, as the sockets that accept gives are.
    const int flags = ::fcntl(s->fd(), F_GETFL);
    // Clears only O_NONBLOCK and writes the other status flags back as they were read.
    if (flags < 0 || ::fcntl(s->fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return os_connection_error(errno);
    }
  }
  return s;
}

// Non-blocking, so that an accept after poll cannot hang when the waiting connection has vanished
// in between.
FtpResult<Socket> listen_tcp(const SocketAddress& address, int receive_buffer) {
  auto s = new_socket(address.family(), true);
  if (!s.ok()) return s;
  ask_receive_buffer(*s, receive_buffer);  // accepted connections inherit it
  if (::bind(s->fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
      ::listen(s->fd(), 8) != 0) {
    return os_connection_error(errno);
  }
  return s;
}

}  // namespace sk
