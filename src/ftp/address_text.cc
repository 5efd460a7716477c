/*
 * Scans an FTP reply for a bracketed group of six numbers to get a port, and in the other
 * direction formats a listening address as the command that announces it.
 */
#include "ftp/address_text.h"

#include <sys/socket.h>

#include "ftp/text.h"

namespace sk {

namespace {

// Reads "d+" at `pos` into `value` (saturating above 255); false when no digit is there.
bool read_number(std::string_view s, size_t& pos, unsigned& value) {
  const size_t start = pos;
  value = 0;
  while (pos < s.size() && is_ascii_digit(s[pos])) {
    // Once the value passes 255 further digits are consumed but not added, so 4294967297 stays at
    // 429 instead of wrapping round to 1.
    if (value <= 255) value = value * 10 + static_cast<unsigned>(s[pos] - '0');
    ++pos;
  }
  return pos > start;
}

// Matches "(d+,d+,d+,d+,d+,d+)" at `pos`, which holds "(".
bool match_group(std::string_view s, size_t pos, unsigned (&numbers)[6]) {
  ++pos;
  for (int i = 0; i < 6; ++i) {
    if (!read_number(s, pos, numbers[i])) return false;
    const char want = i < 5 ? ',' : ')';
    if (pos >= s.size() || s[pos] != want) return false;
    ++pos;
  }
  return true;
}

}  // namespace

std::optional<uint16_t> pasv_port(std::string_view reply_text) {
  for (size_t pos = reply_text.find('('); pos != std::string_view::npos;
       pos = reply_text.find('(', pos + 1)) {
    unsigned n[6];
    // Other bracketed text before the group is passed over; n is only read after a full match has
    // set all six numbers.
    if (!match_group(reply_text, pos, n)) continue;
    for (unsigned v : n) {
      if (v > 255) return std::nullopt;
    }
    // A group ending in 19,137 gives 19 * 256 + 137 = 5001; the largest, 255,255, gives 65535 and
    // still fits.
    return static_cast<uint16_t>(n[4] * 256 + n[5]);
  }
  return std::nullopt;
}

std::string active_command(const SocketAddress& listener) {
  const std::string host = listener.host_text();
  const uint16_t port = listener.port();
  if (listener.family() == AF_INET) {
    std::string arg = host;
    for (char& c : arg) {
      if (c == '.') c = ',';
    }
    return "PORT " + arg + "," + std::to_string(port >> 8) + "," + std::to_string(port & 0xff);
  }
  return "EPRT |2|" + host + "|" + std::to_string(port) + "|";
}

}  // namespace sk
