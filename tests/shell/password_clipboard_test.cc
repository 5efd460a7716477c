#include "shell/password_clipboard.h"

#include <gtest/gtest.h>

#include <optional>

#include "fixtures/command_harness.h"
#include "master/master_state.h"

namespace sk {
namespace {

TEST(PasswordClipboard, ReadsThePasswordThroughTheCommandOfItsKind) {
  struct Case {
    nlohmann::json args;
    const char* command;
    nlohmann::json payload;
  } cases[] = {
      {{{"siteId", "s1"}, {"loginId", nullptr}}, "ftp_password", {{"siteId", "s1"}}},
      {{{"siteId", "s1"}}, "ftp_password", {{"siteId", "s1"}}},
      {{{"siteId", "s1"}, {"loginId", "l7"}},
       "login_password",
       {{"siteId", "s1"}, {"loginId", "l7"}}},
      // A wrong type is left for the command's own argument reader to refuse.
      {{{"siteId", 5}, {"loginId", 7}}, "login_password", {{"siteId", 5}, {"loginId", 7}}},
  };
  for (const auto& c : cases) {
    Request r = password_request(c.args);
    EXPECT_EQ(r.command, c.command) << c.args.dump();
    ASSERT_TRUE(r.payload.has_value());
    EXPECT_EQ(*r.payload, c.payload) << c.args.dump();
  }
}

// A refusal of the password command reaches the page as it is, and nothing is put on the
// clipboard: no task for the main thread, where the clipboard would be written.
TEST(PasswordClipboard, ARefusedReadAnswersTheCommandsErrorAndCopiesNothing) {
  test::CommandHarness harness;
  struct Case {
    nlohmann::json args;
    std::string error;
  } cases[] = {
      {{{"siteId", "s1"}, {"loginId", nullptr}}, kMasterRequired},
      {{{"siteId", "s1"}, {"loginId", "l7"}}, kMasterRequired},
  };
  for (const auto& c : cases) {
    std::optional<Result<std::string>> answer;
    copy_password(harness.app(), &harness.state(), c.args,
                  [&](Result<std::string> r) { answer.emplace(std::move(r)); });
    ASSERT_TRUE(answer.has_value()) << "a main-thread command answers at once";
    ASSERT_FALSE(*answer) << c.args.dump();
    EXPECT_EQ(answer->error(), c.error);
    EXPECT_EQ(harness.main_thread->run_pending(), 0u) << c.args.dump();
  }
}

}  // namespace
}  // namespace sk
