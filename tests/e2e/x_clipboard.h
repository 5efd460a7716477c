// The X server's clipboard and keys as a user's desktop has them, for the tests of what the
// page leaves there or types through the input method: the text on the CLIPBOARD selection,
// read with a bounded wait, and a key press of one keysym (a dead accent, say) through XTEST,
// on a free key code when the layout has none for it. Test thread only.
#pragma once

#include <chrono>
#include <string>

#include "core/result.h"

namespace sk::e2e {

// The UTF-8 text the owner of the CLIPBOARD selection on `display` (":N") hands out, within
// `timeout`; an error when nobody owns it or it holds no text.
Result<std::string> read_clipboard(const std::string& display, std::chrono::milliseconds timeout);

// Presses and releases the key of `keysym` (X's number, as XStringToKeysym gives it) on
// `display`, as the keyboard would.
Status press_keysym(const std::string& display, unsigned long keysym);

}  // namespace sk::e2e
