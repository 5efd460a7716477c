#include "shell/page_close.h"

#include <string>

namespace sk {
namespace {

constexpr const char* kKey = "sk-page-close";

struct PageClose {
  GtkWindow* window;
  Dialogs* dialogs;
};

void free_page_close(gpointer data) {
  delete static_cast<PageClose*>(data);
}

}  // namespace

void attach_page_close(WebKitWebView* view, GtkWindow* window, Dialogs* dialogs) {
  g_object_set_data_full(G_OBJECT(view), kKey, new PageClose{window, dialogs}, free_page_close);
}

gboolean answer_before_unload(WebKitWebView* view, WebKitScriptDialog* dialog) {
  auto* close = static_cast<PageClose*>(g_object_get_data(G_OBJECT(view), kKey));
  if (!close) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  MessageOptions options;
  // The page's own question (its event's returnValue), in the page's language.
  const char* message = webkit_script_dialog_get_message(dialog);
  options.message = message ? message : "";
  options.warning = true;
  // WebKit waits for the answer until the dialog is closed; the reference keeps it alive.
  webkit_script_dialog_ref(dialog);
  close->dialogs->confirm(close->window, options, [dialog](bool ok) {
    webkit_script_dialog_confirm_set_confirmed(dialog, ok);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  return TRUE;
}

}  // namespace sk
