#include "app/dispatcher.h"

namespace sk {

std::string command_not_found(const std::string& command) {
  return "Command " + command + " not found";
}

bool invoke_handler(const AppHandle&, const BackendState*, Request, Reply) { return false; }

}  // namespace sk
