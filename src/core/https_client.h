// One HTTPS exchange on libcurl, with a new client for each call: https only (redirects
// included), the server's certificate checked against the built-in public roots (plus one
// optional extra CA file), one deadline for the whole exchange, at most kHttpsBodyLimit bytes
// of answer body. Blocks; call from a worker thread, never the main thread. Any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "core/result.h"

namespace sk {

inline constexpr size_t kHttpsBodyLimit = size_t{1} << 20;  // 1 MiB
inline constexpr int kHttpsRedirectLimit = 10;

struct HttpsHeader {
  std::string name;
  std::string value;
};

struct HttpsRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<HttpsHeader> headers;  // besides the client's own (Host, User-Agent, Accept, ...)
  std::string body;                  // sent with POST
  std::chrono::milliseconds deadline{10000};  // the whole exchange, redirects included
  bool read_body = true;  // false: only the status counts and the body is not read
  // False for a request that carries a secret: a redirect to another origin (scheme, host and
  // port) fails instead of taking the secret there.
  bool redirect_off_origin = true;
  std::string extra_roots_file;  // a PEM file trusted beside the built-in roots; empty: none
};

struct HttpsResponse {
  long status = 0;
  std::string url;        // the address that gave this answer
  std::string first_url;  // the address first asked
  int redirects = 0;      // how many redirects led from first_url to url
  std::string body;       // read only when asked for and the status is below 300
};

// The answer, whatever its status, or a transport failure:
// "{address}: {kind}: {detail}", the kind one of "Dns Failed", "Connection Failed",
// "Network Error", "Too Many Redirects", "Bad Status", "Bad Header", "Bad URL",
// "Unknown Scheme".
Result<HttpsResponse> https_exchange(const HttpsRequest& request);

// "{address}: status code {n}", with " (redirected from {first address})" after a redirect.
std::string status_code_text(const HttpsResponse& response);

}  // namespace sk
