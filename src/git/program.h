// Finding the git program: the folder of our own executable first, then each absolute folder
// of PATH in order. The working folder is never searched (neither an empty nor a relative PATH
// entry counts). Pure apart from reading the file system; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

// The reason given when no folder holds the program.
inline constexpr const char* kProgramNotFound = "program not found";

// The first executable regular file called `name` in `own_dir` (skipped when empty), then in
// the absolute entries of the ":"-separated `path_list`. Fails with "program not found".
Result<std::filesystem::path> find_program(std::string_view name,
                                           const std::filesystem::path& own_dir,
                                           std::string_view path_list);

// The folder of the running executable, or empty when it cannot be read.
std::filesystem::path own_executable_dir();

// find_program("git") over our own folder and this process's PATH.
Result<std::filesystem::path> find_git();

}  // namespace sk
