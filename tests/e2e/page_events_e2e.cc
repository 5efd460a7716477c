// The shell's channels with real WebKit in this process: an event emitted on any thread
// reaches the page's bridge as a JSON value, whatever its text holds, and a command's answer
// reaches the page whole, whatever its size.
#include <brotli/encode.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <thread>

#include "e2e/app_session.h"
#include "shell/command_channel.h"
#include "shell/glib_main_thread.h"
#include "shell/page_events.h"
#include "shell/pending_reply.h"
#include "shell/web_views.h"

namespace sk::e2e {
namespace {

std::string compress(const std::string& raw) {
  size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::string out(size, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                        reinterpret_cast<const uint8_t*>(raw.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// The main window of the shell with a one-file page, on the test's Xvfb.
class PageEventsE2E : public AppSession {
 protected:
  void SetUp() override {
    AppSession::SetUp();
    if (HasFatalFailure()) return;
    setenv("DISPLAY", display().c_str(), 1);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    blob_ = compress("<!doctype html><main>page</main>");
    entries_ = {{"/index.html", 0, blob_.size()}};
    assets_.entries = entries_;
    assets_.blob = reinterpret_cast<const unsigned char*>(blob_.data());
    context_ = generate_context(assets_);
    web_ = create_web_context(context_, {home() / "web", home() / "cache", false});
    ShellWindow w = create_shell_window(context_.windows[0], web_, {});
    windows_.add("main", w.window, w.view);
    view_ = w.view;
    content_ = w.content;
    target_.app.main_thread = main_thread_;
    target_.windows = &windows_;
    target_.services = nullptr;
    target_.state = [] { return nullptr; };
    attach_command_channel(w.content, &target_);
    load_page(view_, context_.windows[0]);
    ASSERT_EQ(evaluate("document.readyState === 'complete' && !!window.__stagekeeper"), "true");
  }

  // Runs `script` in the page, spinning GTK's loop (bounded) until the bridge is there and
  // the script has answered; its result as JSON text.
  std::string evaluate(const std::string& script) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      std::optional<std::string> answer;
      webkit_web_view_evaluate_javascript(
          view_, ("JSON.stringify((() => { return " + script + "; })())").c_str(), -1, nullptr,
          nullptr, nullptr,
          [](GObject* source, GAsyncResult* result, gpointer data) {
            JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                     result, nullptr);
            auto* out = static_cast<std::optional<std::string>*>(data);
            if (v && jsc_value_is_string(v)) {
              char* text = jsc_value_to_string(v);
              *out = text;
              g_free(text);
            } else {
              *out = "";
            }
            if (v) g_object_unref(v);
          },
          &answer);
      while (!answer && std::chrono::steady_clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (answer && *answer != "" && *answer != "false") return *answer;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
  }

  AssetTable assets_;
  std::string blob_;
  std::vector<AssetEntry> entries_;
  AppContext context_;
  WebKitWebContext* web_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;  // the view's
  ShellWindows windows_;
  std::shared_ptr<GlibMainThread> main_thread_ = std::make_shared<GlibMainThread>();
  ChannelTarget target_;
};

TEST_F(PageEventsE2E, EventFromAnotherThreadReachesThePageAsAJsonValue) {
  ASSERT_EQ(evaluate("(window.__got = [], window.__stagekeeper.listen("
                     "(name, payload) => window.__got.push([name, payload])), true)"),
            "true");
  PageEvents events(main_thread_, &windows_);
  // Quotes, a closing script tag and a line separator would break any script text built from
  // the payload; as a JSON value they are only data.
  std::string payload = R"({"label":"a\"b</script>\u2028','ü","n":1})";
  std::thread([&] { events.emit("job", payload); }).join();
  std::string got = evaluate("window.__got.length === 1 && window.__got");
  EXPECT_EQ(nlohmann::json::parse(got, nullptr, false),
            nlohmann::json::parse(R"([["job", {"label": "a\"b</script>\u2028','ü", "n": 1}]])"))
      << got;
}

// Every message to the handler "answer" is answered with `answer_` through a page reply.
class PageRepliesE2E : public PageEventsE2E {
 protected:
  void SetUp() override {
    PageEventsE2E::SetUp();
    if (HasFatalFailure()) return;
    g_signal_connect(content_, "script-message-with-reply-received::answer",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                       auto* self = static_cast<PageRepliesE2E*>(data);
                       make_page_reply(reply, jsc_value_get_context(value),
                                       self->main_thread_)(self->answer_);
                       return TRUE;
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, "answer",
                                                                           nullptr);
  }
  std::string answer_;
};

// Answers below and above the size from which the reply's script string gets a context of its
// own (a megabyte): each arrives whole, its last entry included.
TEST_F(PageRepliesE2E, AnswersOfAnySizeReachThePageWhole) {
  for (int count : {3, 100000}) {
    nlohmann::json names = nlohmann::json::array();
    for (int i = 0; i < count; ++i) names.push_back("datei-" + std::to_string(i) + ".html");
    answer_ = names.dump();
    ASSERT_EQ(count > 3, answer_.size() > (size_t(1) << 20));
    ASSERT_EQ(evaluate("(window.__answer = null, window.webkit.messageHandlers.answer"
                       ".postMessage('list').then((text) => (window.__answer = text)), true)"),
              "true");
    std::string got = evaluate(
        "window.__answer !== null && ((a) => [a.ok, a.value.length, a.value[a.value.length - 1]])"
        "(JSON.parse(window.__answer))");
    EXPECT_EQ(got, "[true," + std::to_string(count) + ",\"datei-" + std::to_string(count - 1) +
                       ".html\"]");
  }
}

}  // namespace
}  // namespace sk::e2e
