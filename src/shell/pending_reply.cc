#include "shell/pending_reply.h"

#include <atomic>

#include "core/debug_log.h"
#include "core/memory_release.h"
#include "shell/glib_main_thread.h"
#include "shell/page_message.h"

namespace sk {
namespace {

// A large answer's script string is made in a script context of its own and goes with it: in
// the messages' shared context it would stay until that context's collector runs, which it may
// not do while the page sends nothing more (a listing of 200,000 entries kept 30 MB there).
// Then the allocator's free pages go back to the system (the process kept about 20 MB less
// after a listing of 200,000 entries).
void send_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCContext* own = text.size() >= kLargeBlockBytes ? jsc_context_new() : nullptr;
  JSCValue* value = jsc_value_new_string(own ? own : context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  if (own) {
    g_object_unref(own);
    release_freed_memory();
  }
}

// Owns the references; whichever thread drops the last handle, they are released (and the
// page answered, if nobody did) on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
               std::shared_ptr<MainThread> main_thread)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        main_thread_(std::move(main_thread)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    auto release = [reply = reply_, context = context_, answered = answered_.load()] {
      if (!answered) send_text(reply, context, answer_error("The command ended without an answer"));
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (on_main_thread()) {
      release();
    } else {
      // A gone loop leaks the references, harmlessly.
      if (!main_thread_->post(release))
        debug_log("page reply not released: the main loop has ended");
    }
  }

  // Main thread only.
  void deliver(const std::string& text) {
    if (answered_.exchange(true)) return;
    send_text(reply_, context_, text);
  }

  MainThread& main_thread() { return *main_thread_; }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<MainThread> main_thread_;
  // Written on the main thread; read by the destructor, which may run on a task thread once
  // the last Reply copy is dropped there.
  std::atomic<bool> answered_{false};
};

}  // namespace

Reply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                      std::shared_ptr<MainThread> main_thread) {
  auto pending = std::make_shared<PendingReply>(reply, context, std::move(main_thread));
  auto called = std::make_shared<std::atomic<bool>>(false);
  return [pending, called](Result<std::string> result) {
    if (called->exchange(true)) return;  // only the first answer counts
    std::string text = result ? answer_value(*result) : answer_error(result.error());
    auto deliver = [pending, text = std::move(text)] { pending->deliver(text); };
    if (!pending->main_thread().post(std::move(deliver))) {
      debug_log("command answer dropped: the main loop has ended");
    }
  };
}

}  // namespace sk
