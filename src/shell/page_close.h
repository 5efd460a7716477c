// Closing the main window through its page: a close request (the window manager's close
// button) asks WebKit to close the view, which runs the page's "beforeunload" first. When the
// page asks to stay (it has unsaved work), the question goes to the user as the OK/Cancel box
// and the window closes only on OK; a page that does not ask closes at once. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/dialogs.h"

namespace sk {

// Puts the before-unload question of `view` to the user through `dialogs`, over `window`.
// Both must outlive the view.
void attach_page_close(WebKitWebView* view, GtkWindow* window, Dialogs* dialogs);

// The view's answer to a "beforeunload" dialog: asked through the attached dialogs, or, in a
// view with none attached, confirmed at once (the page leaves). Returns TRUE (handled).
gboolean answer_before_unload(WebKitWebView* view, WebKitScriptDialog* dialog);

}  // namespace sk
