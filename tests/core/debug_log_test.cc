// The diagnostic log: when it writes, what one record holds, and what a hostile text becomes.
#include "core/debug_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "fixtures/log_capture.h"

namespace sk {
namespace {

using test::LogCapture;
using test::MessagesDebugSetting;

TEST(DebugLog, ARecordCarriesDomainMessageAndTheCallersPlace) {
  MessagesDebugSetting on("stagekeeper");
  LogCapture capture;
  // The debug_log call must stay on the very next line, or the expected line number is wrong.
  const int line = __LINE__ + 1;
  debug_log("clean-up failed");
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  auto& f = records[0].fields;
  EXPECT_EQ(f["GLIB_DOMAIN"], "stagekeeper");
  EXPECT_EQ(f["MESSAGE"], "clean-up failed");
  // 7 is the debug level in the syslog scale that GLib's PRIORITY field uses.
  EXPECT_EQ(f["PRIORITY"], "7");
  // File, line and function must be those of the caller, here this test's body, and not of the
  // logging code.
  EXPECT_TRUE(f["CODE_FILE"].ends_with("debug_log_test.cc")) << f["CODE_FILE"];
  EXPECT_EQ(f["CODE_LINE"], std::to_string(line));
  EXPECT_NE(f["CODE_FUNC"].find("TestBody"), std::string::npos) << f["CODE_FUNC"];
}

TEST(DebugLog, OnlyASettingThatNamesTheDomainTurnsItOn) {
  struct Row {
    const char* setting;  // G_MESSAGES_DEBUG, or none
    bool on;
    const char* why;
  };
  // An unset variable and an empty one are separate rows, as both must keep the log quiet.
  const Row rows[] = {
      {nullptr, false, "quiet by default"},
      {"", false, "an empty setting names nothing"},
      {"Gtk GLib-GIO", false, "other domains only"},
      {"stagekeeper", true, "our domain"},
      {"Gtk stagekeeper", true, "our domain among others"},
      {"all", true, "every domain"},
  };
  for (const Row& row : rows) {
    MessagesDebugSetting setting(row.setting);
    LogCapture capture;
    bool built = false;
    // Passes a function instead of a text. `built` shows whether it was called, so a quiet log
    // must not pay for building its message.
    debug_log([&] {
      built = true;
      return std::string("built");
    });
    EXPECT_EQ(debug_log_enabled(), row.on) << row.why;
    EXPECT_EQ(built, row.on) << row.why << ": the text is built only when it is written";
    EXPECT_EQ(capture.messages().size(), row.on ? 1u : 0u) << row.why;
  }
}

TEST(DebugLog, ControlCharactersAndBrokenUtf8NeverReachTheOutputRaw) {
  MessagesDebugSetting on("stagekeeper");
  LogCapture capture;
  debug_log("220 \x1b[2Jgone\r\nnext\x7f \xff end \xc3\xa4");
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0], "220 ?[2Jgone??next? \xef\xbf\xbd end \xc3\xa4");
}

TEST(DebugLog, StagekeeperDebugAddsTheDomainToTheGlibSetting) {
  struct Row {
    const char* stagekeeper_debug;  // or none
    const char* before;             // G_MESSAGES_DEBUG, or none
    // Empty means the variable must still be unset afterwards, which is not the same as set to an
    // empty text.
    std::optional<std::string> after;
  };
  const Row rows[] = {
      {"1", nullptr, "stagekeeper"},    {"1", "Gtk", "Gtk stagekeeper"}, {"0", "Gtk", "Gtk"},
      {"yes", nullptr, std::nullopt},  // only "1" asks, as for STAGEKEEPER_WEBVIEW_DEBUG
      {nullptr, nullptr, std::nullopt},
  };
  for (const Row& row : rows) {
    MessagesDebugSetting glib(row.before);
    // Both branches act, so a value from the surrounding environment or an earlier row cannot
    // decide the result.
    if (row.stagekeeper_debug) {
      ::setenv("STAGEKEEPER_DEBUG", row.stagekeeper_debug, 1);
    } else {
      ::unsetenv("STAGEKEEPER_DEBUG");
    }
    // Must run after both variables are set, as it derives one from the other: "1" with "Gtk"
    // gives "Gtk stagekeeper".
    start_debug_log();
    const char* now = std::getenv("G_MESSAGES_DEBUG");
    EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, row.after)
        << "STAGEKEEPER_DEBUG=" << (row.stagekeeper_debug ? row.stagekeeper_debug : "(unset)");
    ::unsetenv("STAGEKEEPER_DEBUG");
  }
}

}  // namespace
}  // namespace sk
