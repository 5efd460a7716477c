/*
 * Lets a dialog script answer WebKit's request for a colour, and otherwise leaves the request to
 * WebKit. The current colour goes to the script as the question's text, and the answer is applied
 * before the signal handler returns.
 */
#include "shell/colour_chooser.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace sk {
namespace {

// Channels run from 0 to 1 and alpha is dropped: (1, 0.5, 0) becomes "#ff8000", as 127.5 rounds to
// 128. Seven characters and the terminator fill the buffer exactly.
std::string hex_text(const GdkRGBA& colour) {
  auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(colour.red), byte(colour.green),
                byte(colour.blue));
  return text;
}

gboolean on_run_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer data) {
  auto* dialogs = static_cast<Dialogs*>(data);
  GdkRGBA current;
  webkit_color_chooser_request_get_rgba(request, &current);
  auto answer = dialogs->scripted_answer({"colour", "", hex_text(current)});
  if (!answer) return FALSE;  // WebKit shows the toolkit's picker
  GdkRGBA chosen;
  // A used-up script answers null, which cancels too.
  if (answer->is_string() && gdk_rgba_parse(&chosen, answer->get<std::string>().c_str())) {
    webkit_color_chooser_request_set_rgba(request, &chosen);
    webkit_color_chooser_request_finish(request);
  } else {
    webkit_color_chooser_request_cancel(request);
  }
  return TRUE;
}

}  // namespace

void attach_colour_chooser(WebKitWebView* view, Dialogs* dialogs) {
  g_signal_connect(view, "run-color-chooser", G_CALLBACK(on_run_color_chooser), dialogs);
}

}  // namespace sk
