// The reply reader and command writer of the control connection, over a socket pair: the
// test writes what a server would send and reads what the client wrote.
#include "ftp/control_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "ftp/error.h"

namespace sk {
namespace {

// Drives ControlConnection from one end of a Unix stream socket pair while the test plays the
// server on the other. SetUp makes a fresh pair, so a short reply, and even the close after it,
// can be written first and read back afterwards on the same thread. Replies that may not fit the
// socket's buffer are written from a second thread, because the send would otherwise block before
// read_reply starts to drain it. Failures are compared by their user-visible text.
class ControlConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    control_ = std::make_unique<ControlConnection>(Socket(fds[0]));
    server_ = Socket(fds[1]);
  }

  // The server side sends `bytes` (and closes its end when `then_close`).
  void ServerSends(const std::string& bytes, bool then_close = false) {
    // A failed assertion returns from this helper alone: the calling test goes on with the failure
    // recorded, and the close below is skipped.
    ASSERT_TRUE(server_.send_all(bytes).ok());
    if (then_close) server_.close();
  }

  // What the client wrote so far (waits briefly for it).
  std::string ServerReads() {
    // One receive of at most 512 bytes, enough for the short commands here; a failed receive gives
    // the same empty string as an end of stream.
    char buf[512];
    auto n = server_.receive_some(buf, sizeof buf);
    return n.ok() ? std::string(buf, n.value()) : std::string();
  }

  std::string ErrorText(FtpResult<FtpReply> r) { return r.ok() ? "ok" : ftp_error_text(r.error()); }

  // Held by pointer so that SetUp can replace it and a test can close the client's end early with
  // reset().
  std::unique_ptr<ControlConnection> control_;
  Socket server_;
};

TEST_F(ControlConnectionTest, SingleLineReplyKeepsItsLineEnd) {
  ServerSends("220 Service ready\r\n");
  auto reply = control_->read_reply();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->code, 220);
  EXPECT_EQ(reply->text, "220 Service ready\r\n");
}

TEST_F(ControlConnectionTest, MultiLineReplyEndsAtTheFirstLineWithCodeAndBlank) {
  // Inner lines may begin with digits; only "ddd " ends the reply.
  ServerSends("220-Welcome\r\n 220 indented\r\n220-still going\r\n220 ready\r\n230 next\r\n");
  auto reply = control_->read_reply();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->code, 220);
  EXPECT_EQ(reply->text, "220-Welcome\r\n 220 indented\r\n220-still going\r\n220 ready\r\n");
  // The 230 line went out in the same write as the first reply, so whatever was read past that
  // reply has to be kept for this call.
  auto next = control_->read_reply();
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->code, 230);
}

TEST_F(ControlConnectionTest, ReplyLongerThanTheReadBufferIsReadWhole) {
  std::string text = "250-";
  text += std::string(3 * kControlBufferSize, 'x');
  text += "\r\n250 done\r\n";
  std::thread writer([&] { ServerSends(text); });
  auto reply = control_->read_reply();
  // Joined before the assertions, since a failing ASSERT returns at once and destroying a joinable
  // std::thread terminates the program.
  writer.join();
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->text, text);
}

TEST_F(ControlConnectionTest, ReplyOverTheCapIsAConnectionError) {
  // Each line takes 4 + 1000 + 2 = 1006 bytes, so with the cap at 262144 the loop stops after 261
  // lines, at 262566 bytes, with the closing line still to come.
  std::string text;
  while (text.size() <= kMaxReplyBytes) text += "250-" + std::string(1000, 'y') + "\r\n";
  text += "250 end\r\n";
  std::thread writer([&] {
    (void)server_.send_all(text);  // the client stops reading at the cap
    server_.close();
  });
  const std::string error = ErrorText(control_->read_reply());
  // The writer may still be blocked in its send, as nobody reads the rest. Dropping the client's
  // end makes that send fail, so the join below can return.
  control_.reset();
  writer.join();
  EXPECT_EQ(error, "Connection error: the server sent a reply larger than 262144 bytes");
}

TEST_F(ControlConnectionTest, ReplyOfExactlyTheCapIsAccepted) {
  const std::string last = "250 end\r\n";
  std::string text = "250-";
  // The other bytes are 4 for "250-", 2 for its line end and 9 for the last line, which leaves
  // 262144 - 15 = 262129 for the filler.
  text += std::string(kMaxReplyBytes - 4 - 2 - last.size(), 'z');
  text += "\r\n" + last;
  ASSERT_EQ(text.size(), kMaxReplyBytes);
  std::thread writer([&] { ServerSends(text); });
  auto reply = control_->read_reply();
  writer.join();
  EXPECT_TRUE(reply.ok());
}

TEST_F(ControlConnectionTest, EndOfStreamBeforeAnyByte) {
  ServerSends("", true);
  EXPECT_EQ(ErrorText(control_->read_reply()),
            "Connection error: connection closed before the response");
}

TEST_F(ControlConnectionTest, EndOfStreamInsideAMultiLineReply) {
  ServerSends("220-Welcome\r\n220-more\r\n", true);
  EXPECT_EQ(ErrorText(control_->read_reply()),
            "Connection error: connection closed during multiline response");
}

TEST_F(ControlConnectionTest, UnreadableFirstLinesAreMalformed) {
  for (const std::string bad : {"22\r\n", "abc ok\r\n", "2x0 ok\r\n"}) {
    // Gives every case its own connection, so nothing left over from the previous bad line can
    // influence the next one.
    SetUp();
    ServerSends(bad);
    EXPECT_EQ(ErrorText(control_->read_reply()), "Response contains an invalid syntax") << bad;
  }
}

TEST_F(ControlConnectionTest, CommandLineEndsInCrLf) {
  ASSERT_TRUE(control_->send_line(command_line("CWD", "/a b")).ok());
  EXPECT_EQ(ServerReads(), "CWD /a b\r\n");
}

TEST_F(ControlConnectionTest, EmptyArgumentStillGetsItsBlank) {
  ASSERT_TRUE(control_->send_line(command_line("PASS", "")).ok());
  EXPECT_EQ(ServerReads(), "PASS \r\n");
}

TEST_F(ControlConnectionTest, CrOrLfInsideACommandIsRefusedAndNothingIsSent) {
  for (const std::string arg : {"a\rb", "a\nDELE /x", "\r\n"}) {
    auto sent = control_->send_line(command_line("USER", arg));
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(ftp_error_text(sent.error()),
              "Connection error: FTP command must not contain CR or LF");
  }
  // A stream keeps its order, so bytes of a refused line would arrive ahead of this NOOP and show
  // up in the read below.
  ASSERT_TRUE(control_->send_line("NOOP").ok());
  EXPECT_EQ(ServerReads(), "NOOP\r\n");  // nothing of the refused lines went out
}

TEST_F(ControlConnectionTest, NulInsideACommandIsRefused) {
  // The explicit length 3 keeps the NUL and the "b"; built from the literal alone, the string
  // would end after "a".
  auto sent = control_->send_line(command_line("DELE", std::string("a\0b", 3)));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(ftp_error_text(sent.error()), "Connection error: Invalid argument (os error 22)");
}

}  // namespace
}  // namespace sk
