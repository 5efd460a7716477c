// run_git: every git call of the application. Runs git once in a site folder
// ("git -C <folder> -c core.quotepath=off <safety options> <arguments>", see git/safety.h)
// with a cleaned environment, the folder's program-naming settings taken back and its work
// tree kept where its ".git" folder is; captures both output streams, waits for it and turns
// exit code and output into a success or an error text. Before each call git lists the
// folder's settings once. Keeps no state; blocks until git ends, so call it only from a
// worker thread. Several calls may run at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace sk {

// What git said: `ok` when it ended with exit code 0; `text` is the success or error text.
struct GitOutcome {
  bool ok = false;
  std::string text;
};

// "git nicht ausführbar: {reason}": git could not be started or waited for.
std::string git_not_executable(std::string_view reason);

// The outcome of a finished run: on exit code 0 standard output directly followed by
// standard error, trimmed as a whole; otherwise trimmed standard error, or trimmed standard
// output when the error stream holds nothing else. Both texts must be valid UTF-8.
GitOutcome git_outcome(int exit_code, std::string_view out, std::string_view err);

// Runs git found by find_git(). Fails (the Error) only when git's output could not be read;
// everything else, start failures included, is a GitOutcome.
Result<GitOutcome> run_git(const std::string& folder, const std::vector<std::string>& arguments);

// The same with the program given (a stand-in in tests).
Result<GitOutcome> run_git_at(const std::filesystem::path& program, const std::string& folder,
                              const std::vector<std::string>& arguments);

}  // namespace sk
