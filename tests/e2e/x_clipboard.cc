/*
 * Reads the clipboard and presses keys by talking to the X server directly, over a connection
 * opened for each call and closed on return. read_clipboard asks the selection's owner to put its
 * text into a property of a window made for this, then polls for the notice that it is there.
 * press_keysym finds or assigns a key code and has the XTest extension press and release it.
 */
#include "e2e/x_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <climits>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/x_keymap.h"

namespace sk::e2e {
namespace {

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayPtr open_display(const std::string& name) {
  return DisplayPtr(XOpenDisplay(name.c_str()), &XCloseDisplay);
}

// The text of `property` on `window`, where the selection's owner has put it.
Result<std::string> property_text(Display* d, Window window, Atom property) {
  Atom type;
  int format;
  unsigned long items, left;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, hence the division by 4, and True deletes the property
  // once it has been read to the end. For text in 8-bit format, items is the number of bytes.
  if (XGetWindowProperty(d, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                         &format, &items, &left, &data) != Success) {
    return fail("the clipboard's text could not be read");
  }
  std::string text = data ? std::string(reinterpret_cast<char*>(data), items) : std::string();
  if (data) XFree(data);
  return text;
}

// A key code for `keysym`: its own, else a free one that is given the keysym.
KeyCode code_for(Display* d, KeySym keysym) {
  if (KeyCode code = XKeysymToKeycode(d, keysym)) return code;
  const FreeKeyCode spare = free_key_code(d);
  if (spare.code == 0) return 0;
  // Every level of the key gets the same keysym, so modifiers do not change which one it gives;
  // with 4 levels the vector holds 4 copies.
  std::vector<KeySym> syms(spare.syms_per_code, keysym);
  XChangeKeyboardMapping(d, spare.code, spare.syms_per_code, syms.data(), 1);
  XSync(d, False);
  // The application reads the new layout when the server's notice of it arrives; a key
  // pressed before then would still be read with the old one.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return static_cast<KeyCode>(spare.code);
}

}  // namespace

Result<std::string> read_clipboard(const std::string& display, std::chrono::milliseconds timeout) {
  DisplayPtr d = open_display(display);
  if (!d) return fail("cannot open " + display);
  // The window is never mapped; it only receives the property and goes away with the connection.
  Window window = XCreateSimpleWindow(d.get(), DefaultRootWindow(d.get()), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d.get(), "CLIPBOARD", False);
  Atom utf8 = XInternAtom(d.get(), "UTF8_STRING", False);
  Atom property = XInternAtom(d.get(), "SK_E2E_CLIPBOARD", False);
  XConvertSelection(d.get(), clipboard, utf8, property, window, CurrentTime);
  XFlush(d.get());
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    // XNextEvent blocks when no event is queued, so it is called only after XPending has found
    // one; otherwise the timeout could not take effect.
    while (XPending(d.get()) > 0) {
      XEvent event;
      XNextEvent(d.get(), &event);
      if (event.type != SelectionNotify) continue;
      // None means that the conversion was refused or that the selection has no owner.
      if (event.xselection.property == None) return fail("the clipboard holds no text");
      return property_text(d.get(), window, property);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fail("the clipboard's owner did not answer");
}

Result<void> press_keysym(const std::string& display, unsigned long keysym) {
  DisplayPtr d = open_display(display);
  if (!d) return fail("cannot open " + display);
  KeyCode code = code_for(d.get(), keysym);
  if (code == 0) return fail("no key code for the keysym");
  // The release is delayed by 30 ms and is requested only if the press was accepted.
  bool ok = XTestFakeKeyEvent(d.get(), code, True, CurrentTime) &&
            XTestFakeKeyEvent(d.get(), code, False, 30);
  XSync(d.get(), False);
  if (!ok) return fail("the X server took no key event");
  return {};
}

}  // namespace sk::e2e
