#include "ftp/transcript.h"

#include <algorithm>
#include <cctype>

namespace sk {

namespace {

// True for PASS and ACCT in any letter case: the commands whose argument is a secret.
bool is_secret_command(std::string_view name) {
  if (name.size() != 4) return false;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "PASS" || upper == "ACCT";
}

}  // namespace

std::string connection_log_tag(std::string_view host, const SocketAddress& peer,
                               const SocketAddress& local) {
  std::string name = host.empty() ? peer.host_text() : std::string(host);
  if (name.find(':') != std::string::npos) name = "[" + name + "]";
  return "ftp#" + std::to_string(local.port()) + " " + name + ":" + std::to_string(peer.port());
}

std::string command_for_log(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos || !is_secret_command(line.substr(0, blank))) {
    return std::string(line);
  }
  return std::string(line.substr(0, blank)) + " ****";
}

std::string reply_for_log(const FtpReply& reply) {
  std::string_view text = reply.text;
  const size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  std::string out(first.substr(0, kMaxLoggedReplyChars));
  const auto lines = std::count(text.begin(), text.end(), '\n');
  if (lines > 1) out += " (+" + std::to_string(lines - 1) + " lines)";
  return out;
}

}  // namespace sk
