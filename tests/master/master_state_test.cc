// The unlock window: it opens for 600 s, every pass of the gate slides it, and it closes for
// good once its end has come.
#include "master/master_state.h"

#include <gtest/gtest.h>

#include "fake_time.h"

namespace sk {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Checks opening, looking at and passing the unlock window against a clock that the test moves by
// hand. The fixture hands that clock to the state as master.now, and the tests read the outcome
// from unlocked_until. Opening and passing the gate both set the end to 600 s from the current
// time, a look leaves it alone, and the first look or pass at or after the end empties the field.
class UnlockWindow : public ::testing::Test {
 protected:
  UnlockWindow() { master.now = time.clock(); }
  test::FakeTime time;
  MasterState master;
};

TEST_F(UnlockWindow, StartsLockedAndTheGateRefuses) {
  EXPECT_FALSE(window_open(master));
  Status st = require_unlocked(master);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "Master-Passwort erforderlich");
  EXPECT_FALSE(master.unlocked_until);
}

TEST_F(UnlockWindow, OpensForTenMinutesWhateverItWasBefore) {
  open_unlock_window(master);
  EXPECT_EQ(master.unlocked_until, time.now() + seconds(600));
  time.advance(minutes(3));
  open_unlock_window(master);
  EXPECT_EQ(master.unlocked_until, time.now() + seconds(600));
}

TEST_F(UnlockWindow, EachPassOfTheGateSlidesTheEnd) {
  const auto unlocked_at = time.now();
  open_unlock_window(master);
  time.advance(minutes(9));
  ASSERT_TRUE(require_unlocked(master));
  // The pass at 9:00 gives 9:00 + 10:00 = 19:00; the old end of 10:00 plays no part.
  EXPECT_EQ(master.unlocked_until, unlocked_at + minutes(19));
  time.advance(minutes(9) + seconds(59));
  EXPECT_TRUE(require_unlocked(master));  // 18:59 after the unlock: still open
  EXPECT_EQ(master.unlocked_until, unlocked_at + minutes(28) + seconds(59));
}

TEST_F(UnlockWindow, ClosesAtItsEndAndStaysClosed) {
  open_unlock_window(master);
  time.advance(seconds(600) - milliseconds(1));
  EXPECT_TRUE(window_open(master));
  time.advance(milliseconds(1));  // the end itself counts as passed
  EXPECT_FALSE(window_open(master));
  EXPECT_FALSE(master.unlocked_until);
  EXPECT_FALSE(require_unlocked(master));

  open_unlock_window(master);
  time.advance(minutes(11));
  // No window_open comes first here, so the gate itself has to notice the end and clear the field.
  EXPECT_EQ(require_unlocked(master).error(), "Master-Passwort erforderlich");
  EXPECT_FALSE(master.unlocked_until);
}

TEST_F(UnlockWindow, LookingDoesNotExtendIt) {
  open_unlock_window(master);
  // Nineteen looks reach 9:30. If a look slid the end, the window would still be open at 10:00.
  for (int i = 0; i < 19; ++i) {
    time.advance(seconds(30));
    EXPECT_TRUE(window_open(master));
  }
  time.advance(seconds(30));
  EXPECT_FALSE(window_open(master));
}

}  // namespace
}  // namespace sk
