// with_pooled_conn: which failures are tried again (with their pauses, on fresh connections)
// and which end the routine at once, and what happens to the connection in each case.
#include "ftp/retry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fixtures/ftp_server_fake.h"
#include "ftp/fake_clock.h"
#include "ftp/pool.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::FakeFtpConn;
using test::FakeFtpServer;
using Pauses = std::vector<std::chrono::milliseconds>;

class RetryTest : public ::testing::Test {
 protected:
  RetryTest() {
    pools_.clock = clock_;
    site_ = fake_.site("site-r");
  }

  // The operation under test: DELE of one file, answering the reply text.
  Result<std::string> Delete() {
    return with_pooled_conn(pools_, *store_, site_, false,
                            [](PooledConn& c) -> FtpResult<std::string> {
                              auto r = c.session->command(command_line("DELE", "/f"), {250});
                              if (!r.ok()) return std::move(r).take_error();
                              return r->text;
                            });
  }
  void OnDelete(std::function<void(FakeFtpConn&)> f) {
    fake_.on("DELE", [f](FakeFtpConn& c, const std::string&) { f(c); });
  }
  FtpPool& Pool() { return *site_pool(pools_, site_.id); }

  FakeFtpServer fake_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  FtpPools pools_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  Site site_;
};

TEST_F(RetryTest, SuccessGivesTheValueAndKeepsTheConnection) {
  auto r = Delete();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "250 Deleted\r\n");
  EXPECT_EQ(Pool().idle.size(), 1u);
  EXPECT_EQ(Pool().idle[0].last_used, clock_->now());
}

TEST_F(RetryTest, ServerRefusalIsNotRetriedAndTheConnectionGoesBack) {
  OnDelete([](FakeFtpConn& c) { c.send("550 Permission denied\r\n"); });
  auto r = Delete();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Server meldet: 550 Permission denied");
  EXPECT_TRUE(clock_->sleeps().empty());
  EXPECT_EQ(fake_.connections(), 1);
  EXPECT_EQ(Pool().idle.size(), 1u);
  EXPECT_EQ(Pool().open, 1u);
}

// vsftpd answers a failure of its own session ("500 OOPS") and hangs up: the work is tried
// again on a fresh connection, not counted as refused.
TEST_F(RetryTest, ARefusalAfterWhichTheServerHangsUpIsTriedAgain) {
  OnDelete([](FakeFtpConn& c) {
    if (c.index() > 0) return c.send("250 Deleted\r\n");
    c.send("500 OOPS: vsf_sysutil_bind\r\n");
    c.close();
  });
  auto r = Delete();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(clock_->sleeps(), (Pauses{400ms}));
  EXPECT_EQ(fake_.connections(), 2);
}

TEST_F(RetryTest, BrokenConnectionIsTriedThreeTimesWithPausesOnFreshConnections) {
  OnDelete([](FakeFtpConn& c) { c.close(); });
  auto r = Delete();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Connection error: connection closed before the response");
  EXPECT_EQ(clock_->sleeps(), (Pauses{400ms, 800ms}));
  EXPECT_EQ(fake_.connections(), 3);
  EXPECT_EQ(Pool().open, 0u);
  EXPECT_TRUE(Pool().idle.empty());
}

TEST_F(RetryTest, UnreadableReplyBreaksTheConnectionToo) {
  OnDelete([](FakeFtpConn& c) { c.send(c.index() == 0 ? "garbage\r\n" : "250 Ok\r\n"); });
  auto r = Delete();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(clock_->sleeps(), (Pauses{400ms}));
  EXPECT_EQ(fake_.connections(), 2);
}

TEST_F(RetryTest, ReplyWith421WhileAnotherConnectionIsOutLowersTheCap) {
  OnDelete([](FakeFtpConn& c) {
    c.send(c.index() == 1 ? "421 Too busy\r\n" : "250 Ok\r\n");
    if (c.index() == 1) c.close();
  });
  auto held = pool_checkout(pools_, *store_, site_, false);  // connection 0
  ASSERT_TRUE(held.ok());
  // The second attempt waits for the held connection, as the cap now allows only one.
  std::atomic<bool> cap_seen{false};
  std::thread giver([&] {
    for (int i = 0; i < 500 && !cap_seen; ++i) {
      {
        MutexLock hold(Pool().lock);
        cap_seen = Pool().cap == 1;
      }
      std::this_thread::sleep_for(10ms);
    }
    pool_return(pools_, site_.id, std::move(held).value(), false);
  });
  auto r = Delete();
  giver.join();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(cap_seen);
  EXPECT_EQ(clock_->sleeps(), (Pauses{400ms}));
}

TEST_F(RetryTest, FailedCheckoutEndsTheRoutineAtOnce) {
  site_.host = "";
  auto r = Delete();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Kein FTP-Host eingetragen");
  EXPECT_TRUE(clock_->sleeps().empty());
}

// The stop hook ends the routine at the n-th time it is asked: once the connection is in hand
// (1), after the failed attempt (2), after the pause before the next one (3). A connection in
// hand goes back unused; one that failed is dropped.
TEST_F(RetryTest, StopHookEndsTheRoutineWhereItIsAsked) {
  struct Case {
    int stop_at;
    int ops_run;
    Pauses sleeps;
    size_t idle;
  };
  for (const Case& c : {Case{1, 0, {}, 1}, Case{2, 1, {}, 0}, Case{3, 1, {400ms}, 0}}) {
    SCOPED_TRACE(c.stop_at);
    FakeFtpServer fake;
    fake.on("DELE", [](FakeFtpConn& conn, const std::string&) { conn.close(); });
    FtpPools pools;
    auto clock = std::make_shared<FakeClock>();
    pools.clock = clock;
    const Site site = fake.site("site-s");
    int asked = 0;
    int ops = 0;
    RetryStop stop{nullptr, [&]() -> std::optional<Error> {
                     if (++asked < c.stop_at) return std::nullopt;
                     return fail("Gestoppt");
                   }};
    Status st = run_with_pooled_conn(
        pools, *store_, site, false,
        [&](PooledConn& conn) -> FtpStatus {
          ++ops;
          auto r = conn.session->command(command_line("DELE", "/f"), {250});
          if (!r.ok()) return std::move(r).take_error();
          return {};
        },
        stop);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "Gestoppt");
    EXPECT_EQ(ops, c.ops_run);
    EXPECT_EQ(clock->sleeps(), c.sleeps);
    EXPECT_EQ(fake.connections(), 1);
    EXPECT_EQ(site_pool(pools, site.id)->idle.size(), c.idle);
    EXPECT_EQ(site_pool(pools, site.id)->open, c.idle);
  }
}

// Without a hook, a failure after the cancel flag was set answers its own text, is not tried
// again, and drops the connection, whose reply may still be on its way.
TEST_F(RetryTest, FailureAfterCancelAnswersItsOwnTextWithoutRetry) {
  CancelFlag cancel{false};
  OnDelete([](FakeFtpConn& c) { c.send("550 Permission denied\r\n"); });
  Status st = run_with_pooled_conn(
      pools_, *store_, site_, false,
      [&](PooledConn& c) -> FtpStatus {
        auto r = c.session->command(command_line("DELE", "/f"), {250});
        cancel = true;  // the caller gives up while the reply is read
        if (!r.ok()) return std::move(r).take_error();
        return {};
      },
      RetryStop{&cancel, {}});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "Server meldet: 550 Permission denied");
  EXPECT_TRUE(clock_->sleeps().empty());
  EXPECT_EQ(fake_.connections(), 1);
  EXPECT_TRUE(Pool().idle.empty());
  EXPECT_EQ(Pool().open, 0u);
}

}  // namespace
}  // namespace sk
