// The window manager's close button for a test: a WM_DELETE_WINDOW message to one window of
// the X server `display` (":N"). Test thread only.
#pragma once

#include <string>

namespace sk::e2e {

// False when the display cannot be opened.
bool send_close_request(const std::string& display, unsigned long window);

}  // namespace sk::e2e
