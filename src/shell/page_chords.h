// Key chords of the page that an input method would take for itself: Ctrl+Shift+U, the
// editor's "save and upload", is the Unicode entry of GTK's own input method and of IBus.
// The main view's input method context is replaced by one of a subclass of WebKit's own,
// which lets exactly that chord pass unfiltered, so the page receives it as the plain key it
// is; every other key, and so all text entry, goes through the input method as before. Both
// the keyboard's key presses and WebKit's synthesized ones (automation) pass that filter.
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace sk {

// Whether a key event is such a chord: U (either case) with Ctrl and Shift and no other
// modifier (locks such as Caps Lock and Num Lock do not count).
bool is_page_chord(guint keyval, GdkModifierType state);

// Gives `view` an input method context that passes the chords to the page. A view without an
// input method context is left as it is.
void attach_page_chords(WebKitWebView* view);

}  // namespace sk
