/*
 * Turns a host and port into one address to connect to, trying the text as an IP literal first so
 * that numeric hosts never reach the system resolver.
 */
#include "ftp/resolve.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

#include "core/os_error.h"

namespace sk {

Result<SocketAddress> resolve_first_address(const std::string& host, uint16_t port) {
  if (auto literal = parse_ip_literal(host, port)) return *literal;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    // Only EAI_SYSTEM leaves the cause in errno; the other codes have their texts in gai_strerror.
    const std::string why = rc == EAI_SYSTEM ? os_error_text(errno) : ::gai_strerror(rc);
    return fail("Host nicht gefunden: " + why);
  }
  if (found == nullptr) return fail("Host nicht gefunden");
  SocketAddress first;
  // Copied out before the list that owns it is freed.
  const size_t len = std::min<size_t>(found->ai_addrlen, sizeof first.storage);
  std::memcpy(&first.storage, found->ai_addr, len);
  first.length = static_cast<socklen_t>(len);
  ::freeaddrinfo(found);
  return first;
}

}  // namespace sk
