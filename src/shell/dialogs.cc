/*
 * Shows file choosers and message boxes, or answers them from a dialog script when there is one.
 * The public methods differ only in the action or buttons they pass to file_dialog and
 * message_box. A native dialog returns to the caller at once and delivers its result from the
 * response signal, whereas a scripted answer calls `done` before the method returns, so callers
 * must cope with both orders.
 */
#include "shell/dialogs.h"

#include <cctype>
#include <filesystem>

namespace sk {
namespace {

// A pattern that matches the extension in any case, since GTK 3's patterns are
// case-sensitive: "json" -> "*.[jJ][sS][oO][nN]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  // The unsigned type matters: std::isalpha is undefined for negative values, which bytes of UTF-8
  // text can be in a plain char.
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // A lone "*" means any file and bypasses the helper, which would turn it into "*.[*]" and
      // match only names ending in ".*".
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
}

void apply_default_path(GtkFileChooser* chooser, GtkFileChooserAction action,
                        const std::string& path) {
  if (path.empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as no directory.
  if (fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    // The file to save need not exist, so folder and name are set apart: "/home/u/show.json" gives
    // "/home/u" and "show.json". A bare "show.json" sets only the name.
    fs::path p(path);
    if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

// Carries the callback through the signal's gpointer. The response handler deletes it, so one
// request serves one response.
struct FileRequest {
  Dialogs::PathAnswer done;
};

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<FileRequest*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = name;
      g_free(name);
    }
  }
  // The callback is moved out and the request and dialog are released before it runs, so it may
  // open another dialog without the old one in the way. The file name had to be read before this
  // point, while the dialog still existed.
  auto done = std::move(request->done);
  delete request;
  g_object_unref(dialog);
  done(std::move(path));
}

struct MessageRequest {
  std::function<void(bool)> done;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<MessageRequest*>(data);
  auto done = std::move(request->done);
  delete request;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Closing the window sends a response other than OK and so counts as a refusal.
  done(response == GTK_RESPONSE_OK);
}

}  // namespace

void Dialogs::open(GtkWindow* parent, const FileDialogOptions& options, PathAnswer done) {
  file_dialog(
      parent,
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      options, std::move(done));
}

void Dialogs::save(GtkWindow* parent, const FileDialogOptions& options, PathAnswer done) {
  file_dialog(parent, GTK_FILE_CHOOSER_ACTION_SAVE, options, std::move(done));
}

void Dialogs::file_dialog(GtkWindow* parent, GtkFileChooserAction action,
                          const FileDialogOptions& options, PathAnswer done) {
  if (script_) {
    auto kind = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "save" : "open";
    auto answer = script_->answer({kind, options.title, options.default_path});
    // Anything but a string, including the null of a used-up script, reads as cancelled.
    done(answer.is_string() ? std::optional(answer.get<std::string>()) : std::nullopt);
    return;
  }
  bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
  // No labels of our own: the system's buttons in the system's language.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(options.title.c_str(), parent, action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options.filters);
  apply_default_path(chooser, action, options.default_path);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response),
                   new FileRequest{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void Dialogs::confirm(GtkWindow* parent, const MessageOptions& options,
                      std::function<void(bool)> done) {
  message_box(parent, options, /*with_cancel=*/true, std::move(done));
}

void Dialogs::message(GtkWindow* parent, const MessageOptions& options,
                      std::function<void()> done) {
  // The wrapper drops the button result, so `done` runs whichever way the box is closed.
  message_box(parent, options, /*with_cancel=*/false, [done = std::move(done)](bool) { done(); });
}

// No value means there is no script and the caller shows its own dialog; a JSON null inside the
// optional is an answer, given once the script has run out.
std::optional<nlohmann::json> Dialogs::scripted_answer(const DialogQuestion& question) {
  if (!script_) return std::nullopt;
  return script_->answer(question);
}

void Dialogs::message_box(GtkWindow* parent, const MessageOptions& options, bool with_cancel,
                          std::function<void(bool)> done) {
  if (script_) {
    auto answer =
        script_->answer({with_cancel ? "confirm" : "message", options.title, options.message});
    // A plain message also uses up one script entry, though its value is ignored. For a
    // confirmation only a JSON true agrees; the string "true" does not.
    done(with_cancel && answer.is_boolean() && answer.get<bool>());
    return;
  }
  // The text goes in through "%s", so a message such as "100% done" is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      options.warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
      with_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response),
                   new MessageRequest{std::move(done)});
  gtk_widget_show(dialog);
}

}  // namespace sk
