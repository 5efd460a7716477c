// The command table: each command's name, where it runs and its body. Each subsystem's
// command file adds its commands with an add_*_commands function; the dispatcher lists
// those functions once. A command not yet built is not in the table.
#pragma once

#include <functional>
#include <initializer_list>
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

struct Command {
  std::string name;
  RunsOn runs;
  CommandBody body;
};

using CommandTable = std::vector<Command>;

// A command that works on the state, as add_state_commands takes it.
struct StateCommand {
  const char* name;
  StateBody body;
};

// Adds each of `commands`, run as `runs`. Its body is called once the state, the first
// argument of every such command, is read; until the state is there, the command is answered
// with that argument's error.
void add_state_commands(CommandTable& table, RunsOn runs,
                        std::initializer_list<StateCommand> commands);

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
