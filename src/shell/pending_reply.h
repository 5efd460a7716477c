// One message of the page that waits for its answer. make_page_reply turns it into the
// dispatcher's Reply: callable from any thread, any number of times; the first call's answer
// is delivered once, on the main thread; a Reply dropped without an answer still settles the
// page's promise (with an error), so no call of the page hangs.
#pragma once

#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "app/dispatcher.h"
#include "core/host.h"

namespace sk {

// Takes references to `reply` and `context` (the message's script context). Call on the
// main thread.
Reply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                      std::shared_ptr<MainThread> main_thread);

}  // namespace sk
