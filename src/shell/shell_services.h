// The shell's own services for the main page, besides the commands: "dialog:open",
// "dialog:save", "dialog:confirm", "dialog:message", "opener:open-url", "opener:reveal" and
// "app:version". Each request is answered once through its Reply. Main thread only; the
// windows registry must outlive this object.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "shell/dialogs.h"
#include "shell/shell_windows.h"

namespace sk {

class ShellServices {
 public:
  ShellServices(ShellWindows& windows, std::unique_ptr<DialogScript> script, std::string version)
      : windows_(windows), dialogs_(std::move(script)), version_(std::move(version)) {}
  ShellServices(const ShellServices&) = delete;
  ShellServices& operator=(const ShellServices&) = delete;

  void handle(const std::string& name, const nlohmann::json& args, Reply reply);

  Dialogs& dialogs() { return dialogs_; }

 private:
  ShellWindows& windows_;
  Dialogs dialogs_;
  std::string version_;
};

// The options of a file dialog or a message box as the page sends them; a key of the wrong
// type fails with "invalid args `{key}` for service `{name}`".
Result<FileDialogOptions> read_file_dialog_options(const std::string& name,
                                                   const nlohmann::json& args);
Result<MessageOptions> read_message_options(const std::string& name, const nlohmann::json& args);

}  // namespace sk
