// The per-site pools: limits, reuse, the idle probe, the browsing reserve, the cap learned
// from refusals and disconnect_site. Against the fake server (transcripts, refusals on
// chosen connections) and pyftpdlib (a real per-address connection limit).
#include "ftp/pool.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "ftp/control_connection.h"
#include "ftp/data_connection.h"
#include "ftp/fake_clock.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::FakeFtpConn;
using test::FakeFtpServer;

// Waits (bounded) until `done` holds; answers whether it did.
template <class Pred>
bool Eventually(Pred done) {
  // Up to 500 rounds of 10 ms make a bound of about five seconds in real time, not on the fake
  // clock. The check comes before the sleep, so a condition that already holds costs no wait.
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // The loop ends with a sleep, so one more check catches a change that came during it.
  return done();
}

// Members are destroyed in reverse order, so the fake server, declared first, outlives the pools
// and their connections.
class PoolTest : public ::testing::Test {
 protected:
  // The clock is set before the first checkout, so idle times are measured on fake time from the
  // start. The password must be stored because checkouts read it from the store. EXPECT is used
  // since ASSERT returns from the function, which a constructor does not allow.
  PoolTest() {
    pools_.clock = clock_;
    site_ = fake_.site("site-p");
    EXPECT_TRUE(store_password(*store_, site_.id, "pw").ok());
  }

  // On failure the test is marked as failed but runs on with an empty PooledConn, whose session
  // must not be used.
  PooledConn Checkout(bool transfer = false) {
    auto conn = pool_checkout(pools_, *store_, site_, transfer);
    EXPECT_TRUE(conn.ok()) << conn.error();
    return conn.ok() ? std::move(conn).value() : PooledConn{};
  }
  // Takes the connection over, so a raw session pointer needed for a later comparison has to be
  // read before the move. The tests pass the same transfer flag here as at the checkout.
  void Return(PooledConn conn, bool transfer = false) {
    pool_return(pools_, site_.id, std::move(conn), transfer);
  }
  // For checkouts expected to wait. launch::async forces a separate thread; a deferred task would
  // not start until get(), and wait_for would never report a timeout. The task reads site_ through
  // this, so leave site_ alone while it is pending.
  std::future<Result<PooledConn>> CheckoutLater(bool transfer) {
    return std::async(std::launch::async,
                      [this, transfer] { return pool_checkout(pools_, *store_, site_, transfer); });
  }
  // The reference is good only as long as pools_ keeps the pool.
  FtpPool& Pool() { return *site_pool(pools_, site_.id); }
  // Counts connections that are checked out as well as idle ones: giving one back leaves the
  // number as it was. The lock is needed because a CheckoutLater thread may be changing it.
  unsigned Open() {
    MutexLock hold(Pool().lock);
    return Pool().open;
  }
  // 0 means that no cap has been learned from the server.
  unsigned Cap() {
    MutexLock hold(Pool().lock);
    return Pool().cap;
  }
  size_t Idle() {
    MutexLock hold(Pool().lock);
    return Pool().idle.size();
  }
  // Compares whole lines, so a command with an argument is found only by its full text. Each match
  // adds 1, since == binds tighter than +=.
  int Count(const std::string& line) {
    int n = 0;
    for (const std::string& l : fake_.transcript()) n += l == line;
    return n;
  }

  FakeFtpServer fake_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  FtpPools pools_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  Site site_;
};

TEST(SiteConnectionLimit, ZeroMeansFourAndTenIsTheMostThatCounts) {
  const std::pair<uint8_t, unsigned> cases[] = {{0, 4}, {1, 1}, {4, 4}, {10, 10}, {25, 10}};
  for (const auto& [connections, limit] : cases) {
    Site s;
    s.connections = connections;
    // The cast makes a failure print a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(site_connection_limit(s), limit) << int(connections);
  }
}

TEST_F(PoolTest, NewConnectionUsesTheStoredPasswordAndCountsAsOpen) {
  PooledConn conn = Checkout();
  // The transcript holds commands in the order received, and the password is the second one of the
  // login.
  EXPECT_EQ(fake_.transcript()[1], "PASS pw");
  EXPECT_EQ(Open(), 1u);
  Return(std::move(conn));
  EXPECT_EQ(Open(), 1u);
  EXPECT_EQ(Idle(), 1u);
}

TEST_F(PoolTest, ConnectionGivenBackLastIsTakenFirst) {
  PooledConn a = Checkout();
  PooledConn b = Checkout();
  // Both connections are out at once, so they are two different sessions; the pointer is kept to
  // recognise the second after the move.
  FtpSession* second = b.session.get();
  Return(std::move(a));
  Return(std::move(b));
  EXPECT_EQ(Checkout().session.get(), second);
  EXPECT_EQ(fake_.connections(), 2);
}

// A connection holding a download sent ahead of a closing reply is kept for the checkout that
// prefers it; a checkout without a preference takes a plain one although it was given back
// earlier.
TEST_F(PoolTest, AConnectionHoldingATransferSentAheadGoesToTheCheckoutThatPrefersIt) {
  // Answers a RETR for whatever path is asked, so both the download that is read and the one sent
  // ahead get data.
  fake_.on("RETR", [](FakeFtpConn& c, const std::string& path) { c.transfer("bytes of " + path); });
  PooledConn plain = Checkout(true);
  PooledConn ahead = Checkout(true);
  {
    // Opens the download of /x in pipelined mode. The block ends the life of the data connection
    // before its session goes back to the pool.
    auto data = open_data_connection(*ahead.session, command_line("RETR", "/x"), {150, 125},
                                     {.pipelined = true});
    ASSERT_TRUE(data.ok()) << ftp_error_text(data.error());
    char chunk[kDataChunkSize];
    // Reads to the end of the data, which shows as a count of 0, before the transfer is finished.
    for (auto n = data->read_some(chunk, sizeof chunk); n.ok() && *n > 0;)
      n = data->read_some(chunk, sizeof chunk);
    // Names the download of /y as the next command, which leaves the session holding a transfer
    // when it is given back.
    ASSERT_TRUE(finish_transfer(*ahead.session, *data, command_line("RETR", "/y")).ok());
  }
  FtpSession* const holding = ahead.session.get();
  FtpSession* const other = plain.session.get();
  Return(std::move(plain), true);
  Return(std::move(ahead), true);  // the last given back
  PooledConn first = Checkout(true);
  EXPECT_EQ(first.session.get(), other);
  // The last argument is the command the caller wants to find already sent. It must equal the one
  // given to finish_transfer for the holding connection to be chosen.
  auto second = pool_checkout(pools_, *store_, site_, true, nullptr, command_line("RETR", "/y"));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second->session.get(), holding);
  EXPECT_EQ(second->session->transfer_ahead().command, command_line("RETR", "/y"));
  EXPECT_EQ(fake_.connections(), 2);
}

// Whether the server lists by path is the server's: a new session starts from what an earlier
// one found, until the site is disconnected.
TEST_F(PoolTest, ANewSessionStartsFromWhatAnotherFoundAboutListingByPath) {
  PooledConn finder = Checkout();
  // Set by hand in place of a real listing. It reaches the pool only when this session is given
  // back.
  finder.session->listing_way().by_path = ListingWay::ByPath::Fails;
  PooledConn held = Checkout();  // opened before the finding was given back
  EXPECT_EQ(held.session->listing_way().by_path, ListingWay::ByPath::Unknown);
  Return(std::move(finder));
  PooledConn again = Checkout();  // the finder itself
  // The one idle session has just been taken, so this checkout has to log in anew and shows what a
  // fresh session inherits.
  PooledConn opened = Checkout();
  EXPECT_EQ(opened.session->listing_way().by_path, ListingWay::ByPath::Fails);
  Return(std::move(again));
  Return(std::move(opened));
  disconnect_site(pools_, site_.id);
  EXPECT_EQ(Checkout().session->listing_way().by_path, ListingWay::ByPath::Unknown);
}

TEST_F(PoolTest, IdleFor44SecondsIsUsedWithoutProbe) {
  Return(Checkout());
  // One second below the probe limit. Only the fake clock moves, so the test takes no real time.
  clock_->advance(44s);
  Return(Checkout());
  EXPECT_EQ(Count("NOOP"), 0);
}

TEST_F(PoolTest, IdleFor45SecondsIsProbedFirst) {
  Return(Checkout());
  // The limit itself already counts as too long. The probe succeeds, so the same connection is
  // used again and the server sees no second one.
  clock_->advance(45s);
  Return(Checkout());
  EXPECT_EQ(Count("NOOP"), 1);
  EXPECT_EQ(fake_.connections(), 1);
}

TEST_F(PoolTest, FailedProbeIsReplacedByANewConnectionWithoutError) {
  // Stands for a server that has dropped an idle session: it answers the probe with 421 and
  // closes.
  fake_.on("NOOP", [](FakeFtpConn& c, const std::string&) {
    c.send("421 Idle too long\r\n");
    c.close();
  });
  Return(Checkout());
  clock_->advance(10min);
  PooledConn again = Checkout();  // the finder itself
  EXPECT_EQ(fake_.connections(), 2);
  // The dead connection must leave the count when the new one enters it; otherwise the pool would
  // lose a place with each failed probe.
  EXPECT_EQ(Open(), 1u);
}

TEST_F(PoolTest, TransfersLeaveOneConnectionForBrowsing) {
  std::vector<PooledConn> transfers;
  // Three transfers use up all that transfers may hold of four places, so a fourth has to wait
  // although a place is still free.
  for (int i = 0; i < 3; ++i) transfers.push_back(Checkout(true));
  auto fourth_transfer = CheckoutLater(true);
  PooledConn browse = Checkout(false);  // the fourth connection goes to browsing
  EXPECT_EQ(Open(), 4u);
  // A timeout is the wanted result here: the transfer is still waiting after browsing took the
  // last place.
  EXPECT_EQ(fourth_transfer.wait_for(200ms), std::future_status::timeout);
  Return(std::move(transfers.back()), true);
  // Asserted before get(), which would block without a bound if the checkout never came back.
  ASSERT_EQ(fourth_transfer.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(fourth_transfer.get().ok());
}

TEST_F(PoolTest, WithOneConnectionATransferTakesItAndBrowsingWaits) {
  // With a single place nothing can be reserved, since a reserve for browsing would keep transfers
  // from ever starting.
  site_.connections = 1;
  PooledConn transfer = Checkout(true);
  auto browse = CheckoutLater(false);
  EXPECT_EQ(browse.wait_for(200ms), std::future_status::timeout);
  Return(std::move(transfer), true);
  ASSERT_EQ(browse.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(browse.get().ok());
  EXPECT_EQ(fake_.connections(), 1);
}

TEST_F(PoolTest, MultiLine421WhileOthersAreOpenLowersTheCapAndWaits) {
  // Connections are numbered from 0, so the first two are greeted and later ones refused. The
  // reply spans two lines to show that 421 is recognised in that form too.
  fake_.on_connect([](FakeFtpConn& c) {
    if (c.index() < 2) return c.send("220 Ready\r\n");
    c.send("421-Too many connections\r\n421 Try later\r\n");
    c.close();
  });
  PooledConn a = Checkout();
  PooledConn b = Checkout();
  auto third = CheckoutLater(false);
  // Two connections were open when the third was refused, so the cap becomes 2. The refused caller
  // gets no error but waits for one of them.
  ASSERT_TRUE(Eventually([&] { return Cap() == 2; }));
  EXPECT_EQ(third.wait_for(100ms), std::future_status::timeout);
  FtpSession* given_back = a.session.get();
  Return(std::move(a));
  ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
  auto got = third.get();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->session.get(), given_back);
  Return(std::move(got).value());
  Return(std::move(b));
  disconnect_site(pools_, site_.id);
  // Disconnecting forgets the learned cap, so the next use of the site can try its full limit
  // again.
  EXPECT_EQ(Cap(), 0u);
}

TEST_F(PoolTest, RejectedLoginIsReportedAtOnceEvenWithOthersOpen) {
  // Only the first login succeeds. A 530 speaks about the login, not about the number of
  // connections, so waiting for a free one would not help and no cap is learned.
  fake_.on("PASS", [](FakeFtpConn& c, const std::string&) {
    c.send(c.index() == 0 ? "230 Ok\r\n" : "530 Login incorrect.\r\n");
  });
  PooledConn first = Checkout();
  auto second = pool_checkout(pools_, *store_, site_, false);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "Login fehlgeschlagen: Server meldet: 530 Login incorrect.");
  // The failed attempt must not keep its place in the count; only the first connection is left.
  EXPECT_EQ(Open(), 1u);
  EXPECT_EQ(Cap(), 0u);
}

TEST_F(PoolTest, FailureWithNothingOpenIsReportedAtOnce) {
  // A host of blanks counts as no host, so the checkout fails with nothing open that it could wait
  // for.
  site_.host = " ";
  auto conn = pool_checkout(pools_, *store_, site_, false);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error(), "Kein FTP-Host eingetragen");
  EXPECT_EQ(Open(), 0u);
}

TEST_F(PoolTest, DisconnectQuitsTheIdleConnectionsOnly) {
  PooledConn a = Checkout();
  PooledConn b = Checkout();
  PooledConn busy = Checkout();
  Return(std::move(a));
  Return(std::move(b));
  disconnect_site(pools_, site_.id);
  EXPECT_EQ(Open(), 1u);  // emptied at once, before any QUIT is answered
  EXPECT_EQ(Idle(), 0u);
  // The QUITs are sent in the background, so the transcript is complete only after this wait.
  pools_.quits.wait_all();
  EXPECT_EQ(Count("QUIT"), 2);
  Return(std::move(busy));  // comes back later as usual
  EXPECT_EQ(Open(), 1u);
  EXPECT_EQ(Idle(), 1u);
}

TEST_F(PoolTest, DisconnectOfAnUnknownSiteCreatesAnEmptyPool) {
  disconnect_site(pools_, "never-used");
  MutexLock hold(pools_.lock);
  // Checked before the lookup below, because operator[] would itself create a missing key.
  ASSERT_EQ(pools_.by_site.count("never-used"), 1u);
  EXPECT_EQ(pools_.by_site["never-used"]->open, 0u);
}

TEST_F(PoolTest, DisconnectDoesNotHangOnAServerThatNeverAnswersQuit) {
  fake_.on("QUIT", [](FakeFtpConn&, const std::string&) {});  // silence
  Return(Checkout());
  disconnect_site(pools_, site_.id);
  EXPECT_EQ(Open(), 0u);
  pools_.quits.wait_all();  // bounded by the QUIT timeout
  EXPECT_EQ(Count("QUIT"), 1);
}

// Four silent connections: the caller does not wait, all four QUITs go out together, and the
// whole batch is over after one QUIT bound instead of one per connection.
TEST_F(PoolTest, DisconnectQuitsSilentConnectionsTogetherUnderOneBound) {
  fake_.on("QUIT", [](FakeFtpConn&, const std::string&) {});
  std::vector<PooledConn> held;
  // All four are checked out before any is given back; returning each at once would reuse a single
  // connection.
  for (int i = 0; i < 4; ++i) held.push_back(Checkout());
  for (PooledConn& c : held) Return(std::move(c));
  // Real time, because the bound on QUIT is measured against a server that truly stays silent.
  const auto start = std::chrono::steady_clock::now();
  disconnect_site(pools_, site_.id);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kQuitTimeout / 3);
  EXPECT_EQ(Open(), 0u);
  EXPECT_TRUE(Eventually([&] { return Count("QUIT") == 4; }));
  PooledConn again =
      Checkout();  // the finder itself  // a new connection, not one of the quitting ones
  EXPECT_EQ(fake_.connections(), 5);
  Return(std::move(again));
  pools_.quits.wait_all();
  // One after another, four silent connections would need about four times the bound, so staying
  // under two shows that they ran together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * kQuitTimeout);
}

class PoolReal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << server_.error();
    site_ = server_.site();
    // Set above the server's own limit of two per address, so that the server refuses before the
    // pool's limit is reached.
    site_.connections = 4;
    ASSERT_TRUE(store_password(*store_, site_.id, server_.options().password).ok());
  }
  unsigned Cap() {
    auto pool = site_pool(pools_, site_.id);
    MutexLock hold(pool->lock);
    return pool->cap;
  }
  test::FtpServerProcess server_{test::FtpServerOptions{.max_connections_per_address = 2}};
  FtpPools pools_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  Site site_;
};

TEST_F(PoolReal, ServerLimitLowersThePoolLimitWhileOthersAreOpen) {
  auto a = pool_checkout(pools_, *store_, site_, false);
  auto b = pool_checkout(pools_, *store_, site_, false);
  ASSERT_TRUE(a.ok() && b.ok());
  // Runs on its own thread because, after the server's refusal, the checkout waits until a
  // connection is given back below.
  auto third =
      std::async(std::launch::async, [&] { return pool_checkout(pools_, *store_, site_, false); });
  ASSERT_TRUE(Eventually([&] { return Cap() == 2; }));
  // Only one of the two is returned; that is enough for the waiting checkout, which must reuse it,
  // as the server would refuse a third.
  pool_return(pools_, site_.id, std::move(a).value(), false);
  ASSERT_EQ(third.wait_for(10s), std::future_status::ready);
  auto got = third.get();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(Cap(), 2u);  // stays until the site is disconnected
  pool_return(pools_, site_.id, std::move(got).value(), false);
  disconnect_site(pools_, site_.id);
  EXPECT_EQ(Cap(), 0u);
}

}  // namespace
}  // namespace sk
