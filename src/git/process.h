// Running one child program to its end with both output streams captured. The child gets
// standard input from /dev/null and its own session without a controlling terminal, so it
// can never stop to ask on a terminal. Blocks the calling thread until the child has ended;
// call it only from a worker thread. Safe for several calls at once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sk {

struct ProcessRun {
  enum class Stage {
    Finished,    // the child ran and ended; exit_code, out and err are filled
    NotStarted,  // the child could not be started; reason says why
    ReadFailed,  // reading an output stream failed; the child has been ended
    WaitFailed,  // waiting for the child failed
  };
  Stage stage = Stage::NotStarted;
  std::string reason;  // the system's text when stage is not Finished
  int exit_code = -1;  // the exit status; 128 + the signal number for a child ended by one
  std::string out;     // bytes written to standard output, as they came
  std::string err;     // bytes written to standard error, as they came
};

// Starts `program` with `argv` (argv[0] first) and the "NAME=value" entries of `env`, reads
// standard output and standard error to their end at the same time, and waits for it.
ProcessRun run_process(const std::filesystem::path& program, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env);

}  // namespace sk
