// The address texts of the data-connection set-up: reading the port out of a PASV reply and
// writing the PORT and EPRT arguments. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ftp/socket.h"

namespace sk {

// The port of the first "(h1,h2,h3,h4,p1,p2)" group in a PASV reply: p1 * 256 + p2. None when
// there is no such group or one of its six numbers lies outside 0..255. The four host numbers
// are checked but not used: the data connection always goes to the control peer.
std::optional<uint16_t> pasv_port(std::string_view reply_text);

// The command that announces `listener` for active mode: "PORT h1,h2,h3,h4,p1,p2" for IPv4,
// "EPRT |2|{address}|{port}|" for IPv6.
std::string active_command(const SocketAddress& listener);

}  // namespace sk
