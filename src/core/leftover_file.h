// Removing a file that a failed or finished step leaves behind (a temporary or partial file).
// Its failure is nobody's to report, the step has its own outcome, so it goes to the
// diagnostic log (core/debug_log.h). Safe from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "core/debug_log.h"

namespace sk {

// Unlinks `path`; a failure other than "no such file" leaves a line in the diagnostic log,
// placed at the caller. Keeps errno as it was, so callers may take the step's error after it.
void remove_leftover_file(const std::filesystem::path& path,
                          CodePlace where = CodePlace::here()) noexcept;

// remove_leftover_file for the entry `name` of the folder `dir`.
void remove_leftover_at(int dir, const std::string& name,
                        CodePlace where = CodePlace::here()) noexcept;

}  // namespace sk
