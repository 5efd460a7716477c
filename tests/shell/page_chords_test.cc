/*
 * Runs is_page_chord over a table of key values and modifier masks and holds each answer against
 * the expected one. Ctrl and Shift must both be set and the key must be U in either case; the lock
 * masks change nothing, while an added Alt does.
 */
#include "shell/page_chords.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(PageChords, OnlyCtrlShiftUPassesTheInputMethod) {
  constexpr auto ctrl = GDK_CONTROL_MASK;
  constexpr auto shift = GDK_SHIFT_MASK;
  struct Case {
    guint keyval;
    unsigned state;
    bool chord;
    const char* why;
  } cases[] = {
      {GDK_KEY_U, ctrl | shift, true, "the editor's save and upload"},
      {GDK_KEY_u, ctrl | shift, true, "a layout that reports the lower-case letter"},
      {GDK_KEY_U, ctrl | shift | GDK_LOCK_MASK, true, "Caps Lock does not count"},
      {GDK_KEY_U, ctrl | shift | GDK_MOD2_MASK, true, "Num Lock does not count"},
      {GDK_KEY_U, shift, false, "a capital U is text"},
      {GDK_KEY_u, ctrl, false, "Ctrl+U alone"},
      {GDK_KEY_U, ctrl | shift | GDK_MOD1_MASK, false, "with Alt it is another chord"},
      {GDK_KEY_S, ctrl | shift, false, "another letter"},
  };
  for (const auto& c : cases) {
    // Or-ing the masks gives a plain integer, which C++ does not turn back into the enum by
    // itself, hence the cast.
    EXPECT_EQ(is_page_chord(c.keyval, static_cast<GdkModifierType>(c.state)), c.chord) << c.why;
  }
}

}  // namespace
}  // namespace sk
