// The reset code's text and the expiry of a pending reset, with a wall clock the test sets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "master/master_record.h"
#include "master/master_state.h"
#include "master/reset.h"
#include "master/secret_hash.h"
#include "secrets/memory_store.h"

namespace sk {
namespace {

// Checks how a random number becomes a six-digit code, and how reset_with_code treats a pending
// reset around its expiry. The fixture stores a record whose reset ends at this second, and each
// attempt passes its own fixed wall clock, so no test has to wait.
constexpr int64_t kExpires = 1'900'000'000;

TEST(ResetCode, IsTheRandomNumberModuloAMillionInSixDigits) {
  // The number is taken modulo 1000000 and padded with zeros: 4294967295 leaves 967295, and 42
  // becomes "000042".
  struct Case {
    uint32_t random;
    const char* code;
  } cases[] = {
      {42, "000042"},      {0, "000000"},           {999999, "999999"},
      {1000000, "000000"}, {4294967295u, "967295"},
  };
  for (const auto& c : cases) EXPECT_EQ(reset_code_text(c.random), c.code) << c.random;
}

class ResetExpiry : public ::testing::Test {
 protected:
  void SetUp() override {
    Stored record{hash_secret("altes-passwort").value(), "a@example.org",
                  Reset{hash_secret("004711").value(), kExpires, 0}};
    ASSERT_TRUE(save_stored(*store, record));
  }
  // The wall clock is passed as a function that returns `now`, separate from the clock inside
  // `master`.
  Status reset_at(int64_t now, const char* code = "004711") {
    return reset_with_code(master, *store, code, "neues-passwort", [now] { return now; });
  }
  std::optional<Reset> pending() { return require_master(*store, "none")->reset; }

  std::shared_ptr<CredentialStore> store =
      make_memory_store(std::make_shared<MemoryStoreControl>());
  MasterState master;
};

TEST_F(ResetExpiry, CodeIsAcceptedInItsLastSecond) {
  // The expiry second itself still counts, so the limit is inclusive.
  ASSERT_TRUE(reset_at(kExpires));
  EXPECT_FALSE(pending().has_value());
  EXPECT_TRUE(verify_secret("neues-passwort", require_master(*store, "none")->hash));
  EXPECT_TRUE(master.unlocked_until.has_value());
}

TEST_F(ResetExpiry, OneSecondLaterTheResetIsDroppedWithoutLookingAtTheCode) {
  // The code is wrong as well, but the expiry is answered and the pending reset removed.
  auto r = reset_at(kExpires + 1, "999999");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kResetExpired);
  EXPECT_FALSE(pending().has_value());
  EXPECT_TRUE(verify_secret("altes-passwort", require_master(*store, "none")->hash));
  EXPECT_FALSE(master.unlocked_until.has_value());
}

TEST_F(ResetExpiry, WrongCodesEnteredAtOnceEachCountATry) {
  // Sized before the threads start, so their references into it stay valid.
  std::vector<Status> results(3);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&] { r = reset_at(kExpires, "999999"); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kWrongCode);
  }
  ASSERT_TRUE(pending().has_value());
  // Attempts that overlapped could all read 0 tries and store 1; three shows they ran one after
  // another.
  EXPECT_EQ(pending()->tries, 3);
}

}  // namespace
}  // namespace sk
