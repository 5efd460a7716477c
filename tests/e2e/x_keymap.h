// The X server's keyboard layout as the e2e input helpers change it: the free key code a
// character the layout lacks can be given. Includes Xlib.h, so only the helpers' own .cc
// files include it (its macros clash with the test code). Test thread only.
#pragma once

#include <X11/Xlib.h>

namespace sk::e2e {

struct FreeKeyCode {
  int code = 0;           // 0: every code has a keysym, or the layout could not be read
  int syms_per_code = 0;  // how many keysyms the layout holds for each code
};

// The highest key code that the layout of `d` leaves without any keysym. Inline, so that
// every program built from the e2e helpers has it without another source file.
inline FreeKeyCode free_key_code(Display* d) {
  int min_code, max_code, per_code = 0;
  XDisplayKeycodes(d, &min_code, &max_code);
  KeySym* map = XGetKeyboardMapping(d, min_code, max_code - min_code + 1, &per_code);
  if (!map) return {};
  FreeKeyCode out;
  out.syms_per_code = per_code;
  for (int code = max_code; code >= min_code && out.code == 0; --code) {
    const KeySym* syms = map + (code - min_code) * per_code;
    bool empty = true;
    for (int k = 0; k < per_code; ++k) empty = empty && syms[k] == NoSymbol;
    if (empty) out.code = code;
  }
  XFree(map);
  return out;
}

}  // namespace sk::e2e
