#include "git/remote_url.h"

namespace sk {

std::string hide_url_password(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const size_t authority = scheme_end + 3;
  const size_t authority_end = url.find_first_of("/?#", authority);
  const std::string_view host_part = url.substr(authority, authority_end - authority);
  // The user part ends at the last "@", since a password may itself hold an "@".
  const size_t at = host_part.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  const size_t colon = host_part.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authority + colon + 1));
  out += "***";
  out += url.substr(authority + at);
  return out;
}

}  // namespace sk
