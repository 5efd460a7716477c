/*
 * Carries the page's messages to the backend and the shell services. The bridge script posts a
 * text, on_message checks where the page is and that the value is a string, and handle_text parses
 * it and picks the receiver by kind and name. The reply object is made before any check, so that
 * refusals travel the same way as results, and it can be kept for an answer given later.
 */
#include "shell/command_channel.h"

#include "app/dispatcher.h"
#include "shell/bridge_script.h"
#include "shell/context.h"
#include "shell/page_message.h"
#include "shell/password_clipboard.h"
#include "shell/pending_reply.h"

namespace sk {
namespace {

// A missing view, or one with no URI yet, counts as not showing the application.
bool main_view_shows_app(const ChannelTarget& target) {
  WebKitWebView* view = target.windows->view("main");
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && is_app_uri(uri);
}

void handle_text(ChannelTarget& target, const char* text, Reply reply) {
  auto message = parse_page_message(text);
  if (!message) return reply(std::move(message).take_error());
  if (message->kind == PageMessage::Kind::Service) {
    // The password copy is picked out before the general services because it needs the application
    // handle and the backend state, which services->handle is not given here.
    if (message->name == kCopyPasswordService) {
      return copy_password(target.app, target.state(), message->args, std::move(reply));
    }
    return target.services->handle(message->name, message->args, std::move(reply));
  }
  // Copied first, because the request takes over the message's name and the error below still
  // needs it.
  std::string name = message->name;
  Request request{std::move(message->name), std::move(message->args)};
  // A false result means no command has this name. The reply is not moved into the call, so it is
  // still usable for that error.
  if (!invoke_handler(target.app, target.state(), std::move(request), reply)) {
    reply(fail(command_not_found(name)));
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& target = *static_cast<ChannelTarget*>(data);
  Reply answer = make_page_reply(reply, jsc_value_get_context(value), target.app.main_thread);
  if (!main_view_shows_app(target)) {
    answer(fail("Message refused: the page is not the application's own"));
  } else if (!jsc_value_is_string(value)) {
    answer(fail("Invalid message: not a text"));
  } else {
    char* text = jsc_value_to_string(value);
    handle_text(target, text, answer);
    g_free(text);
  }
  return TRUE;  // answered, or to be answered through `answer`
}

}  // namespace

void attach_command_channel(WebKitUserContentManager* manager, ChannelTarget* target) {
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // The signal is connected before the handler is registered, so a message cannot arrive while
  // nobody listens.
  g_signal_connect(manager,
                   (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_message), target);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         nullptr);
}

}  // namespace sk
