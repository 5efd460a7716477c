// The internal diagnostic log: one line for each event that reaches no user (a swallowed
// failure, a clean-up that did not work, the FTP exchange of a connection), written through
// GLib's structured logging in the domain "stagekeeper" at debug level. It is quiet unless
// G_MESSAGES_DEBUG names that domain (or "all"), or STAGEKEEPER_DEBUG=1 asked for it at start.
// Safe from any thread. Nothing secret may be passed in: no password, no key, no token.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace sk {

inline constexpr const char* kDebugLogDomain = "stagekeeper";

// Where a log call stands in the code. CodePlace::here() as a default argument names the
// caller; it stands in for std::source_location, which clang 14 lacks with GCC's library.
struct CodePlace {
  static constexpr CodePlace here(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                  const char* function = __builtin_FUNCTION()) {
    return {file, line, function};
  }
  const char* file;
  int line;
  const char* function;
};

// Prepares the log for a program; called once at the start of main, before any other thread
// exists. Debug lines go to standard error (the host's standard output carries its protocol),
// and STAGEKEEPER_DEBUG=1 adds the domain to G_MESSAGES_DEBUG, so both ways read the same.
void start_debug_log();

// True when a line written now would be shown. Cheap: callers test it before they format.
bool debug_log_enabled();

// Writes `text` as one line, with the caller's file, line and function as fields. Control
// characters become '?' and text that is not UTF-8 is made valid, so a peer's bytes cannot
// reach a terminal raw.
void write_debug_log(std::string_view text, const CodePlace& where);

// One line with a fixed text, when the log is on. Never throws: a line that cannot be
// built (out of memory) is left out, so destructors and catch blocks may log.
inline void debug_log(std::string_view text, CodePlace where = CodePlace::here()) noexcept {
  try {
    if (debug_log_enabled()) write_debug_log(text, where);
  } catch (...) {
  }
}

// One line whose text `make_text` builds only when the log is on; never throws either.
template <std::invocable MakeText>
void debug_log(MakeText&& make_text, CodePlace where = CodePlace::here()) noexcept {
  try {
    if (debug_log_enabled()) write_debug_log(make_text(), where);
  } catch (...) {
  }
}

}  // namespace sk
