#include "shell/password_clipboard.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "core/json_reader.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

// A secret text that is wiped when its last holder lets go, also when a posted task that
// holds it is dropped unrun.
using Secret = std::shared_ptr<std::string>;

Secret make_secret(std::string text) {
  return Secret(new std::string(std::move(text)), [](std::string* s) {
    wipe_secret(*s);
    delete s;
  });
}

// Puts the password of the command's answer (a JSON string) on the clipboard.
Status put_on_clipboard(std::string& answer_json) {
  auto parsed = parse_json(answer_json);
  if (!parsed || !parsed->is_string()) return fail("Invalid answer of the password command");
  auto& password = parsed->get_ref<std::string&>();
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, password.data(), static_cast<gint>(password.size()));
  wipe_secret(password);
  return {};
}

}  // namespace

Request password_request(const nlohmann::json& args) {
  nlohmann::json forwarded = args;
  auto login = args.find("loginId");
  if (login == args.end() || login->is_null()) {
    forwarded.erase("loginId");
    return {"ftp_password", std::move(forwarded)};
  }
  return {"login_password", std::move(forwarded)};
}

void copy_password(const AppHandle& app, const BackendState* state, const nlohmann::json& args,
                   Reply reply) {
  auto main_thread = app.main_thread;
  Reply on_password = [main_thread, reply](Result<std::string> answer) {
    if (!answer) return reply(std::move(answer).take_error());
    Secret secret = make_secret(std::move(*answer));
    wipe_secret(*answer);  // a short text stays in the moved-from buffer
    bool posted = main_thread->post([secret, reply] {
      Status copied = put_on_clipboard(*secret);
      copied ? reply(std::string("null")) : reply(std::move(copied).take_error());
    });
    if (!posted) reply(fail("The application is closing"));
  };
  if (!invoke_handler(app, state, password_request(args), on_password)) {
    reply(fail(service_not_found(kCopyPasswordService)));
  }
}

}  // namespace sk
