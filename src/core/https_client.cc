// The HTTPS client on libcurl. Redirects are followed here rather than by libcurl, so that
// every hop is checked (https only, the origin rule, one deadline, one redirect count).
#include "core/https_client.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <optional>

#include "core/file_write.h"
#include "core/root_certificates.h"

namespace sk {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// One request of the exchange: the first, or one that a redirect asks for.
struct Hop {
  std::string method;
  std::string url;
  std::string body;
  std::vector<HttpsHeader> headers;
};

struct HopAnswer {
  long status = 0;
  std::string body;
  std::string location;  // the absolute redirect target, when the answer names one
};

// What the body callback sees of one hop.
struct BodySink {
  // Borrowed from perform_hop; the callback uses it to ask for the status of the answer.
  CURL* curl;
  bool keep;  // the caller wants the body of a final answer
  std::string body;
  bool stopped = false;  // reading ended on purpose: the body is not wanted
  bool too_large = false;
};

// Runs libcurl's process-wide setup once, however many threads start an exchange together; the
// others wait here until it is done.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this for each piece of the body, after undoing gzip, so the size limit counts
// unpacked bytes. A return value other than `len` ends the transfer, and the flags in the sink
// tell perform_hop why.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t len = size * count;
  long status = 0;
  curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
  // The status is known by now because the headers come before the body. Redirects and errors need
  // no body, so the transfer is cut short and perform_hop still counts it as an answer.
  if (!sink->keep || status >= 300) {
    sink->stopped = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // Tested before appending, so the sink never holds more than the limit: 1048576 bytes in total
  // pass, one more fails.
  if (sink->body.size() + len > kHttpsBodyLimit) {
    sink->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  sink->body.append(data, len);
  return len;
}

// The kinds of failure that more than one step answers.
constexpr const char* kNetworkError = "Network Error";
constexpr const char* kTooManyRedirects = "Too Many Redirects";

// Sorts libcurl's codes into the few kinds callers see. A timeout or a certificate failure has no
// case of its own and becomes "Network Error"; the detail text tells them apart.
const char* failure_kind(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "Dns Failed";
    case CURLE_COULDNT_CONNECT:
      return "Connection Failed";
    case CURLE_TOO_MANY_REDIRECTS:
      return kTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY:
      return "Bad Status";
    case CURLE_BAD_CONTENT_ENCODING:
      return "Bad Header";
    case CURLE_URL_MALFORMAT:
      return "Bad URL";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "Unknown Scheme";
    default:
      return kNetworkError;
  }
}

// Joins address, kind and detail with ": " and leaves out an empty address or detail together with
// its separator.
Error transport_failure(const std::string& url, const char* kind, const std::string& detail) {
  std::string text = url.empty() ? std::string() : url + ": ";
  text += kind;
  if (!detail.empty()) text += ": " + detail;
  return fail(std::move(text));
}

// The PEM text that set_common_options hands to libcurl. An extra file that was asked for but
// cannot be read fails the exchange instead of being left out.
Result<std::string> trusted_roots(const std::string& extra_file) {
  std::string pem(built_in_root_certificates());
  if (extra_file.empty()) return pem;
  auto extra = read_file(extra_file);
  if (!extra) return transport_failure("", kNetworkError, extra_file + ": " + extra.error());
  // The line break keeps the first line of the extra file from running into the last line of the
  // built-in text.
  pem += "\n" + *extra;
  return pem;
}

// scheme://host:port of `url` in lower case, the port filled in; none when it does not parse.
std::optional<std::string> origin_of(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string origin;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* piece = nullptr;
    // CURLU_DEFAULT_PORT fills in 443 for https when the address names no port, so an address with
    // ":443" and one without it give the same origin.
    if (curl_url_get(u.get(), part, &piece, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
    for (const char* p = piece; *p; ++p)
      origin += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    // The separator keeps the parts distinct, as in "https|host|443|".
    origin += '|';
    curl_free(piece);
  }
  return origin;
}

// Options that hold for every hop. They are set once on the handle; perform_hop then changes only
// what differs from one request to the next.
void set_common_options(CURL* c, const std::string& roots) {
  static const std::string agent =
      std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process while
  // other threads run.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
  // Only the built-in roots: no bundle or folder of the machine is consulted.
  curl_easy_setopt(c, CURLOPT_CAINFO, static_cast<char*>(nullptr));
  curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<char*>(nullptr));
  // CURL_BLOB_COPY makes libcurl take its own copy, so the handle does not depend on the lifetime
  // of `roots`.
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 requires the certificate to name the host that was asked for.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
}

// The hop's address, method, headers and body; `headers` keeps the list alive meanwhile.
Status set_request(CURL* c, const Hop& hop, HeaderList& headers) {
  for (const auto& h : hop.headers) {
    curl_slist* grown = curl_slist_append(headers.get(), (h.name + ": " + h.value).c_str());
    if (!grown) return transport_failure(hop.url, kNetworkError, "out of memory");
    // curl_slist_append returns the head of the same list once there is one. Without the release,
    // reset() would free the very list it is about to keep. If the append fails, `headers` still
    // owns the old list.
    headers.release();
    headers.reset(grown);
  }
  curl_easy_setopt(c, CURLOPT_URL, hop.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (hop.method == "POST") {
    // The size has to be set before COPYPOSTFIELDS, which copies that many bytes; otherwise
    // libcurl would measure the body up to its first zero byte.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(hop.body.size()));
    curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, hop.body.c_str());
  } else {
    // The handle may have sent a POST on the hop before, so GET is set explicitly. Any method
    // other than "POST" ends up here.
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  return {};
}

// Sends one request and gives back its answer without following it. The list, error buffer and
// sink live in this call, while the handle goes on to the next hop.
Result<HopAnswer> perform_hop(CURL* c, const Hop& hop, Clock::duration left, bool read_body) {
  auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  // A timeout of 0 would mean no limit to libcurl. A remainder of 0.4 ms is cut to 0 and must
  // therefore fail here too.
  if (left_ms <= 0) return transport_failure(hop.url, kNetworkError, "Operation timed out");
  HeaderList headers;
  if (auto st = set_request(c, hop, headers); !st) return std::move(st).take_error();
  char errors[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left_ms));
  BodySink sink;
  sink.curl = c;
  sink.keep = read_body;
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  CURLcode code = curl_easy_perform(c);
  // The handle outlives this call, so it must let go of the header list and the error buffer
  // before they are destroyed.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  // Looked at before the code, because an oversized body and an unwanted one both end as
  // CURLE_WRITE_ERROR.
  if (sink.too_large)
    return transport_failure(hop.url, kNetworkError, "the answer is larger than 1 MiB");
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.stopped)) {
    return transport_failure(hop.url, failure_kind(code),
                             errors[0] ? errors : curl_easy_strerror(code));
  }
  HopAnswer answer;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  char* location = nullptr;
  // With redirects not followed by libcurl, this is the target it would have gone to, already made
  // absolute. The string belongs to the handle, so it is copied.
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    answer.location = location;
  answer.body = std::move(sink.body);
  return answer;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request a redirect asks for. 307 and 308 repeat the request as it was; the others
// turn it into a GET without a body.
Hop redirected(const Hop& from, long status, const std::string& location) {
  Hop next = from;
  next.url = location;
  if (status != 307 && status != 308 && next.method != "GET") {
    next.method = "GET";
    next.body.clear();
    // These headers describe the body that was just dropped. The remaining ones go along to the
    // new address.
    std::erase_if(next.headers, [](const HttpsHeader& h) {
      return h.name == "Content-Type" || h.name == "Content-Length";
    });
  }
  return next;
}

}  // namespace

// Sends the request, then follows redirects one hop at a time until a final answer, a failure or a
// broken rule ends the loop. One handle serves all hops, so its common options stay set and a
// connection can be reused.
Result<HttpsResponse> https_exchange(const HttpsRequest& request) {
  global_init();
  auto roots = trusted_roots(request.extra_roots_file);
  if (!roots) return std::move(roots).take_error();
  Easy easy(curl_easy_init());
  if (!easy) return transport_failure(request.url, kNetworkError, "no HTTP client");
  set_common_options(easy.get(), *roots);
  // A fixed point in time shared by all hops: with 10000 ms in all and 3000 ms spent on the first
  // hop, the second gets at most 7000 ms.
  const auto deadline = Clock::now() + request.deadline;
  const auto first_origin = origin_of(request.url);
  Hop hop{request.method, request.url, request.body, request.headers};
  for (int redirects = 0;; ++redirects) {
    auto answer = perform_hop(easy.get(), hop, deadline - Clock::now(), request.read_body);
    if (!answer) return std::move(answer).take_error();
    // A redirect status without a target cannot be followed, so it is returned as the final
    // answer.
    if (!is_redirect(answer->status) || answer->location.empty())
      return HttpsResponse{answer->status, hop.url, request.url, redirects,
                           std::move(answer->body)};
    // With a limit of 10, ten redirects are followed, making eleven requests; an eleventh redirect
    // fails.
    if (redirects == kHttpsRedirectLimit) return transport_failure(hop.url, kTooManyRedirects, "");
    // Checked before the next request is built, so nothing is sent to a refused address.
    if (!request.redirect_off_origin && origin_of(answer->location) != first_origin) {
      return transport_failure(hop.url, kNetworkError,
                               "redirect to another address refused: " + answer->location);
    }
    hop = redirected(hop, answer->status, answer->location);
  }
}

std::string status_code_text(const HttpsResponse& response) {
  std::string text = response.url + ": status code " + std::to_string(response.status);
  if (response.redirects > 0) text += " (redirected from " + response.first_url + ")";
  return text;
}

}  // namespace sk
