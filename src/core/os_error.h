// Texts for operating-system errors, in the one form the page sees everywhere:
// "{description} (os error {n})". Safe to call from any thread.
#pragma once

#include <cerrno>
#include <string>

#include "core/result.h"

namespace sk {

// "No such file or directory (os error 2)" for ENOENT.
std::string os_error_text(int code);

// The error value for `code`.
inline Error os_error(int code) { return Error{os_error_text(code)}; }

// The error value for the current errno.
inline Error last_os_error() { return os_error(errno); }

// The text of EINVAL, given for a NUL character inside a path or an id.
inline std::string invalid_argument_text() { return os_error_text(EINVAL); }

// True when `text` holds a NUL character, which no path or C interface can carry.
inline bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Calls `fn` until it does not fail with EINTR; returns its last result.
template <class Fn>
auto retry_eintr(Fn&& fn) {
  for (;;) {
    auto r = fn();
    if (!(r == -1 && errno == EINTR)) return r;
  }
}

}  // namespace sk
