#include "shell/password_clipboard.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sk
