/*
 * Finds the handler for a request by its command name and turns whatever the handler does into one
 * reply. The subsystem tables are merged into a single index on first use, and lookups then only
 * read it. invoke_handler runs a command on the calling thread or posts it to the task pool. Both
 * ways go through run_guarded, so an exception becomes an error reply. Handlers that need the
 * backend state are wrapped by with_state when they are registered.
 */
#include "app/dispatcher.h"

#include <cstdlib>
#include <exception>
#include <unordered_map>

#include "app/command_table.h"
#include "app/exchange_commands.h"
#include "app/git_commands.h"
#include "app/job_commands.h"
#include "app/lang_commands.h"
#include "app/local_commands.h"
#include "app/master_commands.h"
#include "app/master_reset_commands.h"
#include "app/remote_commands.h"
#include "app/site_commands.h"
#include "app/sync_commands.h"
#include "app/update_commands.h"

namespace sk {
namespace {

// Every subsystem's commands, gathered once.
const std::unordered_map<std::string, Command>& command_index() {
  static const std::unordered_map<std::string, Command> index = [] {
    CommandTable table;
    add_site_commands(table);
    add_git_commands(table);
    add_local_commands(table);
    add_master_commands(table);
    add_master_reset_commands(table);
    add_remote_commands(table);
    add_sync_commands(table);
    add_update_commands(table);
    add_exchange_commands(table);
    add_job_commands(table);
    add_lang_commands(table);
    std::unordered_map<std::string, Command> by_name;
    // The key is copied from c.name before c is moved, because a pair initialises its first member
    // before its second.
    for (auto& c : table) {
      // A name registered twice is a wiring mistake that every test start reveals.
      if (!by_name.emplace(c.name, std::move(c)).second) std::abort();
    }
    return by_name;
  }();
  return index;
}

// Resolves the state first and answers its error without calling the body when there is none. A
// handler that must read an argument before the state, as download does, is registered without
// this wrapper.
CommandBody with_state(StateBody body) {
  return [body = std::move(body)](const AppHandle& app, const Args& args) -> Result<std::string> {
    auto state = args.state();
    if (!state) return std::move(state).take_error();
    return body(app, **state, args);
  };
}

// Callers pass the returned value to reply outside this try, so an exception thrown by reply
// itself does not lead to a second answer.
Result<std::string> run_guarded(const Command& command, const AppHandle& app, const Args& args) {
  try {
    return command.body(app, args);
  } catch (const std::exception& e) {
    return command_broke_off(command.name, e.what());
  } catch (...) {
    return command_broke_off(command.name);
  }
}

}  // namespace

std::string command_not_found(const std::string& command) {
  return "Command " + command + " not found";
}

std::string service_not_found(const std::string& service) {
  return "Service " + service + " not found";
}

Error command_broke_off(const std::string& command) {
  return fail("Befehl " + command + " ist abgebrochen");
}

Error command_broke_off(const std::string& command, const std::string& why) {
  return fail("Befehl " + command + " ist abgebrochen: " + why);
}

void add_state_commands(CommandTable& table, RunsOn runs,
                        std::initializer_list<StateCommand> commands) {
  for (const StateCommand& c : commands) table.push_back({c.name, runs, with_state(c.body)});
}

Result<std::string> reply_text(Result<std::string> text) {
  if (!text) return text;
  return json_string(*text);
}

Result<std::string> reply_u64(Result<uint64_t> n) {
  if (!n) return std::move(n).take_error();
  return std::to_string(*n);
}

Result<std::string> reply_status(Status st) {
  if (!st) return std::move(st).take_error();
  return reply_null();
}

bool invoke_handler(const AppHandle& app, const BackendState* state, Request request, Reply reply) {
  const auto& index = command_index();
  auto it = index.find(request.command);
  if (it == index.end()) return false;
  const Command& command = it->second;
  // Without a task pool, a command marked Task also runs here and has replied before the call
  // returns.
  if (command.runs == RunsOn::MainThread || !app.tasks) {
    Args args(request.command, request.payload, state);
    reply(run_guarded(command, app, args));
    return true;
  }
  // The state lives for the whole process; the task holds its own copy of the handles.
  std::optional<BackendState> state_copy;
  if (state) state_copy = *state;
  // The caller may be gone when the task runs, so the closure owns its copies. Only command is
  // held by reference, which stays valid because the index is static and does not change once
  // built.
  app.tasks->post([&command, app, state_copy = std::move(state_copy), request = std::move(request),
                   reply = std::move(reply)] {
    Args args(request.command, request.payload, state_copy ? &*state_copy : nullptr);
    reply(run_guarded(command, app, args));
  });
  return true;
}

}  // namespace sk
