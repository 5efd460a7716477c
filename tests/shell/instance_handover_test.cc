// A later start on a data folder in use hands over to its owner through the folder's socket:
// the owner's main loop hears it with the start's startup id, a start that connects and says
// nothing holds up neither the owner nor the next start, and an owner that never answers makes
// the later start give up within its bound.
#include "shell/instance_handover.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/unique_fd.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs `later` (a second start) on a thread while this thread runs the owner's main loop;
// the loop stops when the start is through, or after ten seconds.
Result<DataDirClaim> start_while_owner_runs(const std::function<Result<DataDirClaim>()>& later) {
  std::atomic<bool> done{false};
  Result<DataDirClaim> result = fail("the later start did not end");
  std::thread start([&] {
    result = later();
    done = true;
  });
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!done && Clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  start.join();
  return result;
}

TEST(InstanceHandOver, ALaterStartHandsOverToTheOwnerWithItsStartupId) {
  test::TempDir tmp;
  // A short folder and one whose socket path is too long for a socket address.
  for (const fs::path& dir : {tmp.path() / "data", tmp.path() / std::string(120, 'd') / "data"}) {
    SCOPED_TRACE(dir.string().size());
    auto owner = claim_data_dir(dir);
    ASSERT_TRUE(owner && !owner->in_use) << (owner ? "in use" : owner.error());
    std::vector<std::string> raised;
    ASSERT_TRUE(listen_for_hand_over(dir, [&](const std::string& id) { raised.push_back(id); }));
    for (const std::string id : {"laptop-4711_TIME1234", ""}) {
      auto later = start_while_owner_runs([&] { return claim_or_hand_over(dir, id); });
      ASSERT_TRUE(later) << later.error();
      EXPECT_TRUE(later->in_use);
      EXPECT_FALSE(later->lock.valid());
    }
    EXPECT_EQ(raised, (std::vector<std::string>{"laptop-4711_TIME1234", ""}));
  }
}

TEST(InstanceHandOver, AStartThatSaysNothingHoldsUpNoOne) {
  test::TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  auto owner = claim_data_dir(dir);
  ASSERT_TRUE(owner && !owner->in_use);
  int raised = 0;
  ASSERT_TRUE(listen_for_hand_over(dir, [&](const std::string&) { ++raised; }));
  UniqueFd silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = (dir / kInstanceSocketFileName).string();
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::connect(silent.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  const auto started = Clock::now();
  auto later = start_while_owner_runs([&] { return claim_or_hand_over(dir, ""); });
  ASSERT_TRUE(later) << later.error();
  EXPECT_TRUE(later->in_use);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(raised, 1);
}

TEST(InstanceHandOver, AnOwnerThatNeverAnswersMakesTheLaterStartGiveUpInTime) {
  test::TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  auto owner = claim_data_dir(dir);
  ASSERT_TRUE(owner && !owner->in_use);
  const auto started = Clock::now();
  auto later = claim_or_hand_over(dir, "", milliseconds(600));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
  ASSERT_FALSE(later);
  const std::string expected = data_dir_in_use_text(dir) + ", antwortet aber nicht: ";
  EXPECT_EQ(later.error().substr(0, expected.size()), expected) << later.error();
}

TEST(InstanceHandOver, AFolderNobodyHoldsIsClaimedAndFreeAgainWhenTheClaimEnds) {
  test::TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  for (int round = 0; round < 2; ++round) {
    auto claim = claim_or_hand_over(dir, "", milliseconds(600));
    ASSERT_TRUE(claim) << claim.error();
    EXPECT_FALSE(claim->in_use);
    EXPECT_TRUE(claim->lock.valid());
    auto other = claim_data_dir(dir);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->in_use) << "a second claim while the first holds the folder";
  }
}

}  // namespace
}  // namespace sk
