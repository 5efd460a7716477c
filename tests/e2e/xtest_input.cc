/*
 * Drives the pointer through XTEST and extends the keyboard layout over a connection of its own.
 * add_keys_for() decodes the text, turns each character into a keysym and binds the missing ones
 * to free key codes, one at a time. A server without XTEST counts as not connected, and both
 * operations then return false.
 */
#include "e2e/xtest_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

#include "e2e/x_keymap.h"

namespace sk::e2e {
namespace {

// The code points of UTF-8 `text`.
std::vector<unsigned> code_points(const std::string& text) {
  std::vector<unsigned> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    // For "ü" (C3 BC) n is 2, the mask is 0x1F and leaves 3, and the next byte makes it 0xFC.
    unsigned cp = n == 1 ? lead : lead & (0xFF >> (n + 1));
    for (size_t k = 1; k < n && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// X's keysym of a character: Latin-1 as itself, the rest in the Unicode block.
KeySym keysym_of(unsigned cp) {
  // U+20AC becomes 0x010020AC, while 0xFC stays 0xFC.
  return cp < 0x100 ? cp : 0x01000000 | cp;
}

}  // namespace

XTestInput::XTestInput(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  int event_base, error_base, major, minor;
  if (display_ && !XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XTestInput::~XTestInput() {
  if (display_) XCloseDisplay(display_);
}

bool XTestInput::click(int x, int y, unsigned button) {
  if (!display_) return false;
  // The release comes 50 ms after the press: one that arrives together with its press never
  // reaches the page.
  bool ok = XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime) &&
            XTestFakeButtonEvent(display_, button, True, CurrentTime) &&
            XTestFakeButtonEvent(display_, button, False, 50);
  XSync(display_, False);
  return ok;
}

bool XTestInput::add_keys_for(const std::string& text) {
  if (!display_) return false;
  bool changed = false;
  for (unsigned cp : code_points(text)) {
    if (cp < 0x80 || XKeysymToKeycode(display_, keysym_of(cp)) != 0) continue;
    const FreeKeyCode spare = free_key_code(display_);
    // Out of free codes: characters bound so far keep their keys, the rest get none.
    if (spare.code == 0) return changed;
    std::vector<KeySym> syms(spare.syms_per_code, NoSymbol);
    syms[0] = keysym_of(cp);
    // The second slot is the shifted level, so the character comes out with Shift held too.
    if (spare.syms_per_code > 1) syms[1] = keysym_of(cp);
    XChangeKeyboardMapping(display_, spare.code, spare.syms_per_code, syms.data(), 1);
    // The next round reads the layout again and must find this code taken.
    XSync(display_, False);
    changed = true;
  }
  return changed;
}

}  // namespace sk::e2e
