// The command dispatcher: every command of the page enters here, on the main thread.
// It matches the name, reads the arguments and either runs the command to its end before
// returning or hands it to the task pool. Every handled request is answered exactly once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/backend_state.h"
#include "core/app_handle.h"
#include "core/result.h"

namespace sk {

// One request of the page. `payload` is the parsed argument value; absent for a raw-bytes
// payload, from which no named argument can be read.
struct Request {
  std::string command;
  std::optional<nlohmann::json> payload;
};

// The answer: compact JSON text of the value ("null" for none), or the error text.
// Called exactly once, from the main thread or from a task-pool thread; the host delivers
// it to the page.
using Reply = std::function<void(Result<std::string>)>;

// Handles `request`; answers false (and never calls `reply`) when no command has the name,
// in which case the host answers "Command {} not found". `state` is null only when no
// BackendState is registered yet.
bool invoke_handler(const AppHandle& app, const BackendState* state, Request request, Reply reply);

// "Command {} not found", the host's answer for an unknown name.
std::string command_not_found(const std::string& command);

// "Service {} not found", the shell's answer for a service it does not have.
std::string service_not_found(const std::string& service);

}  // namespace sk
