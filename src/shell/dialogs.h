// The native dialogs the main page may ask for: open (files or a folder), save, the OK/Cancel
// confirmation and the plain message box. Each answers through its callback once, later, on
// the main thread. With a test script (dialog_script.h) nothing is shown and the script
// answers. Main thread only; `parent` must stay alive while a dialog is open, or be null.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/dialog_script.h"

namespace sk {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialogOptions {
  std::string title;
  bool directory = false;  // pick a folder (open only)
  std::string default_path;
  std::vector<FileFilter> filters;
};

struct MessageOptions {
  std::string message;
  std::string title;
  bool warning = false;  // kind "warning"; otherwise "info"
};

class Dialogs {
 public:
  explicit Dialogs(std::unique_ptr<DialogScript> script) : script_(std::move(script)) {}
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  using PathAnswer = std::function<void(std::optional<std::string>)>;  // none when cancelled

  void open(GtkWindow* parent, const FileDialogOptions& options, PathAnswer done);
  void save(GtkWindow* parent, const FileDialogOptions& options, PathAnswer done);
  // Answers true only when OK was chosen.
  void confirm(GtkWindow* parent, const MessageOptions& options, std::function<void(bool)> done);
  void message(GtkWindow* parent, const MessageOptions& options, std::function<void()> done);
  // The test script's answer to `question`; none in a normal start, where the caller shows
  // the toolkit's own dialog.
  std::optional<nlohmann::json> scripted_answer(const DialogQuestion& question);

 private:
  void file_dialog(GtkWindow* parent, GtkFileChooserAction action, const FileDialogOptions& options,
                   PathAnswer done);
  void message_box(GtkWindow* parent, const MessageOptions& options, bool with_cancel,
                   std::function<void(bool)> done);

  std::unique_ptr<DialogScript> script_;  // only in a test start
};

}  // namespace sk
