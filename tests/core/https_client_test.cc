/*
 * Runs https_exchange against a local TLS stub and checks both the answer the client hands back
 * and the requests the stub saw. A test sets its routes first, builds a request with get(),
 * adjusts it, performs the exchange and then reads stub.requests(), whose count shows whether a
 * redirect was followed or a connection got as far as a request. An HTTP status such as 404 is a
 * successful result, while transport, redirect and size failures are errors whose text starts with
 * a URL. The last test needs no stub, because its addresses fail before any answer.
 */
#include "core/https_client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/https_stub.h"

namespace sk {
namespace {

using test::HttpsStub;
using test::StubRoute;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class HttpsClientTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so a stub that did not start is
  // reported once with its own error instead of as failed exchanges.
  void SetUp() override { ASSERT_TRUE(stub.running()) << stub.error(); }

  // Builds a request for a path on the stub and names the stub's CA file as an extra root, without
  // which its certificate would be refused. The other fields keep their defaults, which give a
  // GET.
  HttpsRequest get(const std::string& path) {
    HttpsRequest r;
    r.url = stub.base_url() + path;
    r.extra_roots_file = stub.ca_file().string();
    return r;
  }

  HttpsStub stub;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
uint16_t closed_port() {
  // The zeroed address leaves the port at 0, which asks the kernel to choose a free one;
  // getsockname then tells which it was.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // getsockname reads this as the buffer's size and overwrites it with the address's length, so it
  // must be set before the call.
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // The port is stored in network byte order and has to be converted before it can go into a URL.
  return ntohs(a.sin_port);
}

TEST_F(HttpsClientTest, GetSendsOnlyTheClientsStandardHeadersAndReadsTheBody) {
  stub.set_route("/m.json", StubRoute::answer(200, "{\"a\":1}"));
  auto r = https_exchange(get("/m.json"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"a\":1}");
  EXPECT_EQ(r->url, stub.base_url() + "/m.json");
  EXPECT_EQ(r->redirects, 0);
  auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/m.json");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(stub.port()));
  EXPECT_THAT(requests[0].header("User-Agent"), StartsWith("libcurl/"));
  EXPECT_EQ(requests[0].header("Accept"), "*/*");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "gzip");
  // The count is what makes "only" true: Host, User-Agent, Accept and Accept-Encoding are checked
  // above, so a fifth header of any name fails here.
  EXPECT_EQ(requests[0].headers.size(), 4u);
}

TEST_F(HttpsClientTest, GzipAnswerIsDecoded) {
  stub.set_route("/z", StubRoute::answer(200, "plain text after decoding").gzipped());
  auto r = https_exchange(get("/z"));
  ASSERT_TRUE(r) << r.error();
  // Comparing with the plain text proves the decoding, since compressed bytes handed through would
  // differ.
  EXPECT_EQ(r->body, "plain text after decoding");
}

// The answer's url is the last address reached, so the text begins with /gone and adds the address
// first asked for only when a redirect lay between them.
TEST_F(HttpsClientTest, StatusOfAnErrorIsAnAnswerAndItsTextNamesTheRedirect) {
  stub.set_route("/old", StubRoute::redirect(302, "/gone"));
  stub.set_route("/gone", StubRoute::answer(404, "not here"));
  auto r = https_exchange(get("/old"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "");  // an error's body is not read
  EXPECT_EQ(status_code_text(*r), stub.base_url() + "/gone: status code 404 (redirected from " +
                                      stub.base_url() + "/old)");
  // The same page without a redirect shows that the bracketed part is then left out.
  auto direct = https_exchange(get("/gone"));
  ASSERT_TRUE(direct);
  EXPECT_EQ(status_code_text(*direct), stub.base_url() + "/gone: status code 404");
}

TEST_F(HttpsClientTest, PostWithHeadersAndBodyAndAnAnswerWhoseBodyIsNotRead) {
  stub.set_route("/api", StubRoute::answer(200, "ignored"));
  HttpsRequest req = get("/api");
  req.method = "POST";
  req.headers = {{"X-Test", "value"}, {"Content-Type", "application/json"}};
  req.body = "{\"k\":\"v\"}";
  // The stub does send "ignored", yet the exchange succeeds with an empty body.
  req.read_body = false;
  auto r = https_exchange(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "");
  auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("X-Test"), "value");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, "{\"k\":\"v\"}");
}

// A 303 tells the client to fetch the result with GET. The body is dropped, and its Content-Type
// has to go with it, as it would describe nothing.
TEST_F(HttpsClientTest, SeeOtherTurnsAPostIntoAGetWithoutBody) {
  stub.set_route("/form", StubRoute::redirect(303, "/done"));
  stub.set_route("/done", StubRoute::answer(200, "ok"));
  HttpsRequest req = get("/form");
  req.method = "POST";
  req.headers = {{"Content-Type", "application/json"}};
  req.body = "{}";
  auto r = https_exchange(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "ok");
  auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  EXPECT_EQ(requests[1].header("Content-Type"), "");
}

TEST_F(HttpsClientTest, RedirectToPlainHttpIsRefused) {
  // Host and port are the stub's own, so the scheme is the one thing that can cause the refusal.
  const std::string plain = "http://127.0.0.1:" + std::to_string(stub.port()) + "/m";
  stub.set_route("/m", StubRoute::redirect(301, plain));
  auto r = https_exchange(get("/m"));
  ASSERT_FALSE(r);
  // The error names the redirect's target, not the address that was requested.
  EXPECT_THAT(r.error(), StartsWith(plain + ": Unknown Scheme: "));
  EXPECT_EQ(stub.requests().size(), 1u);
}

TEST_F(HttpsClientTest, RequestWithASecretDoesNotFollowARedirectToAnotherOrigin) {
  const std::string other = "https://localhost:" + std::to_string(stub.port()) + "/elsewhere";
  // A 307 keeps method, headers and body, so following it would carry X-Secret along.
  stub.set_route("/api", StubRoute::redirect(307, other));
  stub.set_route("/elsewhere", StubRoute::answer(200, "caught"));
  HttpsRequest req = get("/api");
  req.method = "POST";
  req.headers = {{"X-Secret", "s"}};
  req.redirect_off_origin = false;
  auto r = https_exchange(req);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            stub.base_url() + "/api: Network Error: redirect to another address refused: " + other);
  // One recorded request means that /elsewhere was never asked.
  EXPECT_EQ(stub.requests().size(), 1u);
  // Within the origin the redirect is followed.
  stub.set_route("/api", StubRoute::redirect(307, "/elsewhere"));
  // The same request object is sent again, so only the redirect's target has changed.
  auto same = https_exchange(req);
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(stub.requests().back().header("X-Secret"), "s");
}

TEST_F(HttpsClientTest, RedirectLoopEndsWithTooManyRedirects) {
  stub.set_route("/loop", StubRoute::redirect(302, "/loop"));
  auto r = https_exchange(get("/loop"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), stub.base_url() + "/loop: Too Many Redirects");
  // The first request is not a redirect, hence the extra one: a limit of 3 would allow three
  // followed redirects and so four requests.
  EXPECT_EQ(stub.requests().size(), static_cast<size_t>(kHttpsRedirectLimit + 1));
}

TEST_F(HttpsClientTest, CertificateOfAnUnknownIssuerIsRefused) {
  stub.set_route("/m", StubRoute::answer(200, "x"));
  HttpsRequest req = get("/m");
  req.extra_roots_file.clear();  // only the built-in public roots
  // The machine's certificate store is not consulted, even where OpenSSL would look.
  ::setenv("SSL_CERT_FILE", stub.ca_file().c_str(), 1);
  ::setenv("SSL_CERT_DIR", stub.ca_file().parent_path().c_str(), 1);
  // The variables are set just around this call and removed before the first assertion, because a
  // failing ASSERT returns at once and would leave them set for later tests.
  auto r = https_exchange(req);
  ::unsetenv("SSL_CERT_FILE");
  ::unsetenv("SSL_CERT_DIR");
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), StartsWith(stub.base_url() + "/m: Network Error: "));
  EXPECT_THAT(r.error(), HasSubstr("certificate"));
  // The certificate is checked during the handshake, before any HTTP request is sent, so the stub
  // has nothing recorded.
  EXPECT_TRUE(stub.requests().empty());
}

TEST_F(HttpsClientTest, BodyUpToOneMebibyteIsReadAndALongerOneFails) {
  stub.set_route("/fits", StubRoute::answer(200).filled(kHttpsBodyLimit));
  auto fits = https_exchange(get("/fits"));
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits->body.size(), kHttpsBodyLimit);
  // One byte over the limit turns the whole exchange into an error; the caller does not get a
  // shortened body.
  stub.set_route("/big", StubRoute::answer(200).filled(kHttpsBodyLimit + 1));
  auto big = https_exchange(get("/big"));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), stub.base_url() + "/big: Network Error: the answer is larger than 1 MiB");
}

TEST_F(HttpsClientTest, DeadlineCoversTheWholeExchange) {
  stub.set_route("/slow", StubRoute::answer(200, "late").delayed(5));
  HttpsRequest req = get("/slow");
  // The stub holds its answer back for longer than this, so connecting succeeds and the wait for
  // the answer is what runs out.
  req.deadline = std::chrono::milliseconds(300);
  auto r = https_exchange(req);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), StartsWith(stub.base_url() + "/slow: Network Error: "));
  EXPECT_THAT(r.error(), HasSubstr("timed out"));
}

// Each prefix is the URL as given, followed by the kind of failure. The http address is refused
// for its scheme and not as a failed connection, so the scheme is looked at before connecting.
// Port 99999 exceeds 65535, which makes the URL itself bad.
TEST(HttpsClientFailures, TransportFailuresNameTheirKind) {
  const std::string refused = "https://127.0.0.1:" + std::to_string(closed_port()) + "/m";
  struct Case {
    std::string url;
    std::string prefix;
  } cases[] = {
      {refused, refused + ": Connection Failed: "},
      {"ftp://127.0.0.1/m", "ftp://127.0.0.1/m: Unknown Scheme: "},
      {"http://127.0.0.1:1/m", "http://127.0.0.1:1/m: Unknown Scheme: "},
      {"https://127.0.0.1:99999/m", "https://127.0.0.1:99999/m: Bad URL: "},
  };
  for (const auto& c : cases) {
    HttpsRequest req;
    req.url = c.url;
    auto r = https_exchange(req);
    ASSERT_FALSE(r) << c.url;
    EXPECT_THAT(r.error(), StartsWith(c.prefix)) << c.url;
  }
}

}  // namespace
}  // namespace sk
