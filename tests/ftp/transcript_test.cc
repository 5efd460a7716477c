// The control connection's exchange in the diagnostic log: against pyftpdlib (a whole login,
// the password nowhere), against a server that hangs up, and the texts the log shows.
#include "ftp/transcript.h"

#include <gtest/gtest.h>

#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "fixtures/log_capture.h"
#include "ftp/connect.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using test::LogCapture;
using test::MessagesDebugSetting;
using Lines = std::vector<std::string>;

// Each row sends one command line through command_for_log and compares the whole result. The rows
// pin three rules: the command word is matched whatever its case but kept as sent, it must match
// as a whole word ("PASSIVE x" stays), and everything after it becomes four stars, so the length
// of the secret does not show.
TEST(TranscriptText, SecretArgumentsAreHidden) {
  struct Row {
    const char* sent;
    const char* logged;
    const char* why;
  };
  const Row rows[] = {
      {"PASS s3cret", "PASS ****", "the password"},
      {"pass s3cret", "pass ****", "commands are case-insensitive"},
      {"PASS ", "PASS ****", "even an empty password is not shown as such"},
      {"PASS two words", "PASS ****", "everything after the command"},
      {"ACCT billing-7", "ACCT ****", "the account is a secret as well"},
      {"USER stage", "USER stage", "the user name is no secret"},
      {"STOR PASS notes.txt", "STOR PASS notes.txt", "PASS only as the command word"},
      {"PASSIVE x", "PASSIVE x", "a longer command word"},
      {"QUIT", "QUIT", "no argument"},
  };
  for (const Row& row : rows) EXPECT_EQ(command_for_log(row.sent), row.logged) << row.why;
}

TEST(TranscriptText, ARepliesFirstLineStandsForIt) {
  struct Row {
    std::string text;
    std::string logged;
    const char* why;
  };
  // The last row's text is 404 characters without its line end; 4 for "200 " plus 296 x make the
  // 300 that are kept. In the multi-line row the first of three lines stays and the other two are
  // only counted.
  const Row rows[] = {
      {"230 Login successful.\r\n", "230 Login successful.", "line end removed"},
      {"230-Welcome\r\n230-to the site\r\n230 ok\r\n", "230-Welcome (+2 lines)", "multi-line"},
      {"200 " + std::string(400, 'x') + "\r\n", "200 " + std::string(296, 'x'), "cut"},
  };
  // The code passed is 0 in each row, so the digits expected in the log come from the reply's
  // text.
  for (const Row& row : rows) EXPECT_EQ(reply_for_log({0, row.text}), row.logged) << row.why;
}

TEST(TranscriptText, TheTagNamesLocalPortHostAndServerPort) {
  auto peer = parse_ip_literal("::1", 2121);
  auto local = parse_ip_literal("::1", 40001);
  ASSERT_TRUE(peer && local);
  EXPECT_EQ(connection_log_tag("ftp.example.org", *peer, *local), "ftp#40001 ftp.example.org:2121");
  // Without a host name the peer's address takes its place, an IPv6 one in brackets so that its
  // colons stay apart from the port's.
  EXPECT_EQ(connection_log_tag("", *peer, *local), "ftp#40001 [::1]:2121");
}

class TranscriptReal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.running()) << server_.error(); }

  // Logs in, then quits, and answers the session's tag ("" when the login failed).
  std::string LogInAndQuit() {
    auto conn = ftp_connect(server_.site(), server_.options().password, *store_);
    if (!conn.ok()) return "";
    // One deadline covers both steps: time spent sending QUIT is taken from the wait for its
    // reply.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    EXPECT_TRUE(conn->session->send_quit(deadline).ok());
    EXPECT_TRUE(conn->session->read_quit_reply(deadline).ok());
    // The local port differs from one connection to the next, so the tag is built from the live
    // session rather than written out in the tests.
    return connection_log_tag("127.0.0.1", conn->session->peer(), conn->session->local());
  }

  test::FtpServerProcess server_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
};

// Each message without the tag, a reply cut to its code.
Lines Exchange(const std::vector<std::string>& messages, const std::string& tag) {
  Lines out;
  for (const std::string& m : messages) {
    if (m.rfind(tag + " ", 0) != 0) {
      // A message without the tag stays in the list under a mark, so the comparison with the
      // expected exchange fails and shows it.
      out.push_back("untagged: " + m);
      continue;
    }
    std::string rest = m.substr(tag.size() + 1);
    // Five characters hold the arrow, the space and the three-digit code: "< 230 Login
    // successful." becomes "< 230". The server's wording therefore does not matter; commands stay
    // whole.
    out.push_back(rest.rfind("< ", 0) == 0 ? rest.substr(0, 5) : rest);
  }
  return out;
}

TEST_F(TranscriptReal, ALoginIsLoggedCommandByCommandWithoutThePassword) {
  MessagesDebugSetting on("stagekeeper");
  LogCapture capture;
  const std::string tag = LogInAndQuit();
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(Exchange(capture.messages(), tag),
            (Lines{"< 220", "> USER stage", "< 331", "> PASS ****", "< 230", "> TYPE I", "< 200",
                   "> PWD", "< 257", "> QUIT", "< 221"}));
  // The list above has the reply texts cut off, so the password is also searched for in everything
  // captured.
  EXPECT_EQ(capture.everything().find(server_.options().password), std::string::npos);
  for (const auto& record : capture.records()) {
    EXPECT_TRUE(record.fields.at("CODE_FILE").ends_with("control_connection.cc"));
  }
}

TEST_F(TranscriptReal, NothingIsWrittenWhileTheLogIsOff) {
  MessagesDebugSetting off(nullptr);
  LogCapture capture;
  // The login has to succeed here, since an empty log after a failed one would prove nothing.
  ASSERT_FALSE(LogInAndQuit().empty());
  EXPECT_EQ(capture.messages(), Lines{});
}

TEST(TranscriptFake, AServerThatHangsUpLeavesTheReasonInTheLog) {
  test::FakeFtpServer fake;
  fake.on("USER", [](test::FakeFtpConn& c, const std::string&) { c.close(); });
  MessagesDebugSetting on("stagekeeper");
  LogCapture capture;
  auto store = make_memory_store();
  auto conn = ftp_connect(fake.site("site-1"), std::string("pw"), *store);
  ASSERT_FALSE(conn.ok());
  auto messages = capture.messages();
  // Stops the test on another count, as the lines below index the second and third message.
  ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(messages);
  EXPECT_TRUE(messages[1].ends_with(" > USER u")) << messages[1];
  EXPECT_TRUE(
      messages[2].ends_with(" no reply: Connection error: connection closed before the response"))
      << messages[2];
}

}  // namespace
}  // namespace sk
