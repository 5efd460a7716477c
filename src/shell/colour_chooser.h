// The colour picker of a colour field in the main view. A normal start leaves it to WebKit,
// which shows the toolkit's own picker; a test start with a dialog script answers it from the
// script instead (a "#rrggbb" text chooses that colour, anything else cancels), so the field
// changes as when the user picks in the picker. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/dialogs.h"

namespace sk {

// `dialogs` must outlive `view`.
void attach_colour_chooser(WebKitWebView* view, Dialogs* dialogs);

}  // namespace sk
