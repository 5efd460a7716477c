// exception_text: how an exception that escapes a job's work reaches its error list. Only
// inside a catch block; any thread.
#pragma once

#include <string>

namespace sk {

inline constexpr const char* kInternalErrorText = "Interner Fehler";

// The exception being handled as "Interner Fehler: {what}", or "Interner Fehler" for one that
// is not a std::exception.
std::string exception_text();

}  // namespace sk
