// The command table: each command's name, where it runs and its body. Each subsystem's
// command file adds its commands with an add_*_commands function; the dispatcher lists
// those functions once. A command not yet built is not in the table.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_args.h"
#include "core/app_handle.h"
#include "core/json_writer.h"
#include "core/result.h"

namespace sk {

enum class RunsOn {
  MainThread,  // reads its arguments and finishes before the dispatcher returns
  Task,        // handed whole to the task pool; answers from there
};

// A command body: reads its arguments from `args` and answers with compact JSON text.
using CommandBody = std::function<Result<std::string>(const AppHandle& app, const Args& args)>;

// The body of a command that works on the back end's state, which it is given.
using StateBody = std::function<Result<std::string>(const AppHandle& app, const BackendState& state,
                                                    const Args& args)>;

// `body` behind the read of the state, the first argument of every such command: until the
// state is there, the command is answered with that argument's error.
CommandBody with_state(StateBody body);

struct Command {
  std::string name;
  RunsOn runs;
  CommandBody body;
};

using CommandTable = std::vector<Command>;

// Answer helpers.
inline Result<std::string> reply_null() {
  return std::string("null");
}
Result<std::string> reply_text(Result<std::string> text);
Result<std::string> reply_u64(Result<uint64_t> n);
// null for a success, else the error of `st`.
Result<std::string> reply_status(Status st);

// "Befehl {command} ist abgebrochen", and with ": {why}" after it when the cause is known: the
// answer of a command whose work broke off.
Error command_broke_off(const std::string& command);
Error command_broke_off(const std::string& command, const std::string& why);

}  // namespace sk
