// The X server's own pointer and keyboard layout, for what WebKitWebDriver's input actions
// cannot do: it delivers the release of the right and the middle button as a left one and
// keeps the button held for the rest of the session, so those clicks go through the XTEST
// extension as real button events; and it finds no key for a character the layout lacks, so
// such characters get keys of their own, as on a keyboard that has them. Test thread only.
#pragma once

#include <string>

// Xlib's display, declared here alone: Xlib.h defines macros (Status, Bool) that clash with
// the code that uses this class.
struct _XDisplay;

namespace sk::e2e {

class XTestInput {
 public:
  // Connects to `display` (":N").
  explicit XTestInput(const std::string& display);
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  bool connected() const { return display_ != nullptr; }

  // Moves the pointer to (x, y) of the screen, presses and releases `button` (X's numbering:
  // 1 left, 2 middle, 3 right); true once the server has taken the events.
  bool click(int x, int y, unsigned button);

  // Gives each character of UTF-8 `text` that no key types a free key code of its own;
  // true when it had to change the layout.
  bool add_keys_for(const std::string& text);

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace sk::e2e
