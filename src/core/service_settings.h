// The vendor's web service as this run sees it: its base address (a build setting that
// STAGEKEEPER_SERVICE_URL overrides), the reset-mail access token (STAGEKEEPER_RESET_TOKEN,
// only ever a run-time setting) and one CA file trusted beside the built-in roots
// (STAGEKEEPER_CA_FILE, for tests). Read from the environment at each call; any thread, as
// long as nobody changes the environment meanwhile.
#pragma once

#include <string>
#include <string_view>

namespace sk {

struct ServiceSettings {
  std::string base_url;  // scheme and host, without a trailing "/"; empty: none configured
  // A secret: sent in its one request header and nowhere else, never logged or shown.
  // Empty when not configured (or not usable as a header value).
  std::string reset_token;
  std::string extra_roots_file;  // empty: only the built-in roots
};

ServiceSettings read_service_settings();

// The address of `path` (which begins with "/") on the service.
std::string service_address(const ServiceSettings& settings, std::string_view path);

}  // namespace sk
