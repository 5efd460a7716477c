// Sessions against servers that go silent: every wait ends, with the system's time-out text
// after the idle bound (shortened here), or soon after the holder's cancel flag is set (the
// idle bound left at its two minutes, so only the flag can end the wait in time).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures/silent_ftp_server.h"
#include "ftp/connect.h"
#include "ftp/data_connection.h"
#include "ftp/io_wait.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::SilentAt;

constexpr auto kShortIdle = 300ms;
const std::string kTimedOut = "Connection error: Connection timed out (os error 110)";
const std::string kCancelled = "Connection error: operation cancelled";

std::string text_of(const FtpStatus& st) {
  return st.ok() ? "ok" : ftp_error_text(st.error());
}

// Connects and, past the greeting, runs the transfer that meets the silence; the first failure.
std::string meet_the_silence(SilentAt at, const Site& site, CredentialStore& store,
                             const IoWait& wait) {
  auto conn = ftp_connect(site, std::string("pw"), store, wait);
  if (!conn.ok()) return conn.error();
  FtpSession& session = *conn->session;
  if (at == SilentAt::AfterRetr) {
    auto data = open_data_connection(session, command_line("RETR", "/big.bin"), {150});
    if (!data.ok()) return ftp_error_text(data.error());
    char buffer[kDataChunkSize];
    for (;;) {
      auto got = data->read_some(buffer, sizeof buffer);
      if (!got.ok()) return ftp_error_text(got.error());
      if (*got == 0) return text_of(finish_transfer(session, *data));
    }
  }
  if (at == SilentAt::AfterStor) {
    auto data = open_data_connection(session, command_line("STOR", "/big.bin"), {150});
    if (!data.ok()) return ftp_error_text(data.error());
    const std::string chunk(1 << 20, 'x');  // far more than the socket buffers hold
    for (int i = 0; i < 256; ++i) {
      if (auto sent = data->write_all(chunk); !sent.ok()) return text_of(sent);
    }
    return text_of(finish_transfer(session, *data));
  }
  return "no silence met";
}

// A server that sends the data of a RETR but never the reply after it.
TEST(SilentServer, TheReplyAfterATransferIsBoundLikeAnyOther) {
  test::FakeFtpServer fake;
  fake.on("RETR", [](test::FakeFtpConn& c, const std::string&) { c.transfer("hello", ""); });
  Site site = fake.site("s");
  auto store = make_memory_store();
  IoWait wait;
  wait.idle = kShortIdle;
  auto conn = ftp_connect(site, std::string("pw"), *store, wait);
  ASSERT_TRUE(conn.ok()) << conn.error();
  auto data = open_data_connection(*conn->session, command_line("RETR", "/f"), {150});
  ASSERT_TRUE(data.ok());
  char buffer[64];
  while (true) {
    auto got = data->read_some(buffer, sizeof buffer);
    ASSERT_TRUE(got.ok());
    if (*got == 0) break;
  }
  EXPECT_EQ(text_of(finish_transfer(*conn->session, *data)), kTimedOut);
}

class SilentPoint : public ::testing::TestWithParam<SilentAt> {
 protected:
  test::SilentFtpServer server_{GetParam()};
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
};

TEST_P(SilentPoint, EndsWithTheTimeOutAfterTheIdleBound) {
  IoWait wait;
  wait.idle = kShortIdle;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(meet_the_silence(GetParam(), server_.site("s"), *store_, wait), kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShortIdle);
  EXPECT_TRUE(server_.wait_silent(0ms));
}

TEST_P(SilentPoint, EndsSoonAfterTheCancelFlagIsSet) {
  CancelFlag cancel{false};
  IoWait wait;  // the full idle bound
  wait.cancel = &cancel;
  std::thread canceller([&] {
    if (server_.wait_silent(10s)) std::this_thread::sleep_for(200ms);
    cancel = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const std::string outcome = meet_the_silence(GetParam(), server_.site("s"), *store_, wait);
  const auto took = std::chrono::steady_clock::now() - start;
  canceller.join();
  EXPECT_EQ(outcome, kCancelled);
  EXPECT_LT(took, 5s);
}

INSTANTIATE_TEST_SUITE_P(Points, SilentPoint,
                         ::testing::Values(SilentAt::Greeting, SilentAt::AfterRetr,
                                           SilentAt::AfterStor),
                         [](const auto& info) { return test::silent_at_name(info.param); });

}  // namespace
}  // namespace sk
