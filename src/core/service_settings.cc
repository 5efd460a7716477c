#include "core/service_settings.h"

#include <cstdlib>

namespace sk {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A header value may hold no control character: a line break would start a header of its own.
bool usable_as_header(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace

ServiceSettings read_service_settings() {
  ServiceSettings s;
  const char* override_url = std::getenv("STAGEKEEPER_SERVICE_URL");
  s.base_url = override_url ? std::string(override_url) : std::string(STAGEKEEPER_SERVICE_URL);
  while (!s.base_url.empty() && s.base_url.back() == '/') s.base_url.pop_back();
  s.reset_token = environment("STAGEKEEPER_RESET_TOKEN");
  if (!usable_as_header(s.reset_token)) s.reset_token.clear();
  s.extra_roots_file = environment("STAGEKEEPER_CA_FILE");
  return s;
}

std::string service_address(const ServiceSettings& settings, std::string_view path) {
  return settings.base_url + std::string(path);
}

}  // namespace sk
