// Host resolution for the control connection: an IP literal as it is, any other host name
// through the system resolver, of which only the first address is used.
// Blocks the calling thread while the resolver works; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "ftp/socket.h"

namespace sk {

// Fails with "Host nicht gefunden: {}" (the resolver's text) or "Host nicht gefunden" when the
// resolver found no address.
Result<SocketAddress> resolve_first_address(const std::string& host, uint16_t port);

}  // namespace sk
