// Data connections in passive and active mode: against the fake server for the address rules
// and odd replies, against pyftpdlib for real transfers in both modes.
#include "ftp/data_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "ftp/connect.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using test::FakeFtpConn;
using test::FakeFtpServer;
using Lines = std::vector<std::string>;

// Reads the whole transfer and finishes it (sending `next` ahead); the data, or the error text
// after "error: ".
std::string ReadAll(FtpSession& session, FtpResult<DataConnection> data,
                    std::string_view next = {}) {
  // Takes the result of opening as it is, so a test sees a failure to open, to read or to finish
  // in the same form.
  if (!data.ok()) return "error: " + ftp_error_text(data.error());
  std::string bytes;
  char chunk[kDataChunkSize];
  for (;;) {
    auto n = data->read_some(chunk, sizeof chunk);
    if (!n.ok()) return "error: " + ftp_error_text(n.error());
    // Zero bytes mean that the server has closed the data connection, which is how a transfer
    // ends.
    if (n.value() == 0) break;
    bytes.append(chunk, n.value());
  }
  // Finishing comes after the last byte, and its error replaces the data. A transfer that the
  // server reports as failed therefore cannot pass for a complete one.
  auto done = finish_transfer(session, data.value(), next);
  if (!done.ok()) return "error: " + ftp_error_text(done.error());
  return bytes;
}

class DataFake : public ::testing::Test {
 protected:
  // A logged-in session on the fake server; its login lines are left out of Commands().
  std::unique_ptr<FtpSession> Session(bool passive) {
    Site site = fake_.site();
    site.passive = passive;
    auto conn = ftp_connect(site, std::string("pw"), *store_);
    EXPECT_TRUE(conn.ok()) << conn.error();
    // ASSERT cannot be used in a function that returns a value, so a failed login gives null and
    // each test checks for that before it goes on.
    if (!conn.ok()) return nullptr;
    // Counted after the login is complete; `Commands` skips this many lines of the transcript.
    login_lines_ = fake_.transcript().size();
    return std::move(conn->session);
  }
  Lines Commands() const {
    Lines all = fake_.transcript();
    return Lines(all.begin() + static_cast<long>(login_lines_), all.end());
  }
  std::string List(FtpSession& s) {
    // 150 and 125 are the two replies that announce a transfer. Any other reply to LIST is an
    // error.
    return ReadAll(s, open_data_connection(s, command_line("LIST"), {150, 125}));
  }

  FakeFtpServer fake_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  size_t login_lines_ = 0;
};

TEST_F(DataFake, PassiveConnectsToTheControlPeerWhateverThePasvReplyNames) {
  // The fake's data listener is on 127.0.0.1 only; 127.0.0.2 would refuse the connection.
  fake_.set_pasv_host("127,0,0,2");
  fake_.set_listing("/", "listing\r\n");
  auto s = Session(true);
  ASSERT_TRUE(s);
  // Only the address in the PASV reply is ignored. The port is still needed, since the listener
  // could not be found without it.
  EXPECT_EQ(List(*s), "listing\r\n");
  EXPECT_EQ(Commands(), (Lines{"PASV", "LIST"}));
}

TEST_F(DataFake, PasvReplyWithoutSixNumbersIsAServerReply) {
  fake_.on("PASV",
           [](FakeFtpConn& c, const std::string&) { c.send("227 Entering Passive Mode\r\n"); });
  auto s = Session(true);
  ASSERT_TRUE(s);
  // The code 227 is the expected one, so it is the missing address that makes this reply an error.
  // The server's text is passed on unchanged.
  EXPECT_EQ(List(*s), "error: Server meldet: 227 Entering Passive Mode");
  EXPECT_EQ(Commands(), (Lines{"PASV"}));  // the transfer command is not sent
  EXPECT_FALSE(s->data_connection_open());
}

// A transfer command sent together with its PASV is answered even when the PASV fails; that
// reply is read before the next command, so every later command gets its own.
TEST_F(DataFake, APipelinedTransferAfterAFailedPasvLeavesNoReplyOutOfStep) {
  // The first reply fails by its code, the second has the right code but no address. Both must
  // still read the answer to the RETR that is already on its way.
  struct Case {
    const char* pasv_reply;
    const char* error;
  };
  for (const Case& c :
       {Case{"500 No passive mode here\r\n", "Server meldet: 500 No passive mode here"},
        Case{"227 Entering Passive Mode\r\n", "Server meldet: 227 Entering Passive Mode"}}) {
    // A new server for each case keeps the handlers and the transcript apart.
    FakeFtpServer fake;
    fake.on("PASV", [&](FakeFtpConn& conn, const std::string&) { conn.send(c.pasv_reply); });
    fake.on("RETR",
            [](FakeFtpConn& conn, const std::string&) { conn.send("425 Use PASV first\r\n"); });
    auto conn = ftp_connect(fake.site(), std::string("pw"), *store_);
    ASSERT_TRUE(conn.ok()) << conn.error();
    FtpSession& s = *conn->session;
    EXPECT_EQ(ReadAll(s, open_data_connection(s, command_line("RETR", "/a.html"), {150, 125},
                                              {.pipelined = true})),
              std::string("error: ") + c.error);
    // If the 425 were still unread, PWD would receive it in place of its own 257.
    auto pwd = s.command(command_line("PWD"), {257});
    ASSERT_TRUE(pwd.ok()) << ftp_error_text(pwd.error());
    EXPECT_EQ(pwd->text, "257 \"/\" is the current directory\r\n");
    EXPECT_EQ(fake.transcript().back(), "PWD");
  }
}

// A transfer sent ahead of the closing reply before it is taken up by the same command; before
// anything else it is given up, whether the server serves or refuses it, and every later reply
// is still its own command's.
TEST_F(DataFake, ATransferSentAheadIsTakenUpByItsOwnCommandOrGivenUpBeforeAnyOther) {
  // One path is refused without a data transfer, and any other is served with its own name as
  // content, so mixed-up transfers would show in the bytes.
  fake_.on("RETR", [](FakeFtpConn& c, const std::string& path) {
    if (path == "/refused") return c.send("550 Permission denied\r\n");
    c.transfer("bytes of " + path);
  });
  auto s = Session(true);
  ASSERT_TRUE(s);
  const auto retr = [&](const std::string& path) {
    return open_data_connection(*s, command_line("RETR", path), {150, 125}, {.pipelined = true});
  };
  // RETR /b goes out while /a is being finished, and the session remembers that command until it
  // is taken up or given up.
  EXPECT_EQ(ReadAll(*s, retr("/a"), command_line("RETR", "/b")), "bytes of /a");
  EXPECT_EQ(s->transfer_ahead().command, command_line("RETR", "/b"));
  // The same command finds its transfer already under way and must not send PASV and RETR again.
  // The transcript below has them once for /b.
  EXPECT_EQ(ReadAll(*s, retr("/b")), "bytes of /b");
  EXPECT_EQ(s->transfer_ahead().command, "");
  // "/c" leaves a served transfer to clear away and "/refused" a 550. In both cases PWD must get
  // its own reply.
  for (const char* next : {"/c", "/refused"}) {
    EXPECT_EQ(ReadAll(*s, retr("/a"), command_line("RETR", next)), "bytes of /a");
    auto pwd = s->command(command_line("PWD"), {257});
    ASSERT_TRUE(pwd.ok()) << next << ": " << ftp_error_text(pwd.error());
    EXPECT_EQ(pwd->text, "257 \"/\" is the current directory\r\n") << next;
  }
  // The order is that of sending. PWD stands directly after the RETR given up, so no extra command
  // is needed to give it up.
  EXPECT_EQ(Commands(),
            (Lines{"PASV", "RETR /a", "PASV", "RETR /b", "PASV", "RETR /a", "PASV", "RETR /c",
                   "PWD", "PASV", "RETR /a", "PASV", "RETR /refused", "PWD"}));
}

TEST_F(DataFake, PasvReplyThatIsNotUtf8IsUnreadable) {
  // The byte FE never occurs in UTF-8. The address beside it is well formed, so the encoding alone
  // makes the reply unreadable.
  fake_.on("PASV",
           [](FakeFtpConn& c, const std::string&) { c.send("227 Mode \xfe (127,0,0,1,4,1)\r\n"); });
  auto s = Session(true);
  ASSERT_TRUE(s);
  EXPECT_EQ(List(*s), "error: Response contains an invalid syntax");
}

TEST_F(DataFake, RefusedTransferCommandClearsTheDataConnection) {
  // PASV succeeds here and only the transfer is refused, so the session has already begun a data
  // connection that must be cleared. The NOOP at the end shows that the control connection can
  // still be used.
  fake_.on("RETR", [](FakeFtpConn& c, const std::string&) { c.send("550 No such file\r\n"); });
  auto s = Session(true);
  ASSERT_TRUE(s);
  auto data = open_data_connection(*s, command_line("RETR", "/missing"), {150, 125});
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(ftp_error_text(data.error()), "Server meldet: 550 No such file");
  EXPECT_FALSE(s->data_connection_open());
  EXPECT_TRUE(s->command(command_line("NOOP"), {200}).ok());
}

TEST_F(DataFake, SecondTransferWhileOneIsOpenIsRefusedWithoutSendingAnything) {
  fake_.set_listing("/", "a\r\n");
  auto s = Session(true);
  ASSERT_TRUE(s);
  auto first = open_data_connection(*s, command_line("LIST"), {150, 125});
  ASSERT_TRUE(first.ok());
  // Refused by the client itself: the transcript shows no second PASV. The first transfer is not
  // disturbed and can still be read to its end.
  auto second = open_data_connection(*s, command_line("LIST"), {150, 125});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(ftp_error_text(second.error()), "Data connection is already open");
  EXPECT_EQ(ReadAll(*s, std::move(first)), "a\r\n");
  EXPECT_EQ(Commands(), (Lines{"PASV", "LIST"}));
}

TEST_F(DataFake, AbandonedTransferIsFinishedWhenDropped) {
  // Large compared with the 16 bytes read below, so most of the listing is still unread when the
  // transfer is dropped.
  fake_.set_listing("/", std::string(100000, 'x'));
  auto s = Session(true);
  ASSERT_TRUE(s);
  {
    auto data = open_data_connection(*s, command_line("LIST"), {150, 125});
    ASSERT_TRUE(data.ok());
    char chunk[16];
    ASSERT_TRUE(data->read_some(chunk, sizeof chunk).ok());
  }  // dropped mid-transfer: the closing reply is read and ignored
  EXPECT_FALSE(s->data_connection_open());
  // If the closing reply of the dropped transfer were still waiting, NOOP would read it and fail,
  // as it accepts only 200.
  auto noop = s->command(command_line("NOOP"), {200});
  EXPECT_TRUE(noop.ok()) << ftp_error_text(noop.error());  // replies stay in step
}

TEST_F(DataFake, UploadSendsTheBytesAndReadsTheClosingReply) {
  // The handler and the test body both use `received`, so access goes through the mutex.
  std::mutex mu;
  std::string received;
  fake_.on("STOR", [&](FakeFtpConn& c, const std::string&) {
    c.send("150 Ok to send data\r\n");
    std::string bytes = c.receive(c.open_data());
    {
      std::lock_guard<std::mutex> hold(mu);
      // Stored before the 226 is sent. finish_transfer waits for that reply, so the test finds the
      // complete text afterwards.
      received = bytes;
    }
    c.send("226 Transfer complete\r\n");
  });
  auto s = Session(true);
  ASSERT_TRUE(s);
  auto data = open_data_connection(*s, command_line("STOR", "/up.txt"), {125, 150});
  ASSERT_TRUE(data.ok());
  ASSERT_TRUE(data->write_all("hello upload").ok());
  ASSERT_TRUE(finish_transfer(*s, data.value()).ok());
  std::lock_guard<std::mutex> hold(mu);
  EXPECT_EQ(received, "hello upload");
}

TEST_F(DataFake, ActiveModeAnnouncesTheControlConnectionsOwnAddress) {
  fake_.set_listing("/", "active listing\r\n");
  auto s = Session(false);
  ASSERT_TRUE(s);
  EXPECT_EQ(List(*s), "active listing\r\n");
  const Lines cmds = Commands();
  ASSERT_EQ(cmds.size(), 2u);
  // PORT carries four address numbers and two for the port. The port changes with each run, so
  // only the beginning is compared.
  EXPECT_EQ(cmds[0].rfind("PORT 127,0,0,1,", 0), 0u) << cmds[0];
  EXPECT_EQ(cmds[1], "LIST");
}

TEST_F(DataFake, ActiveModeClosesAConnectionFromAnotherAddress) {
  fake_.set_active_sources({"127.0.0.2", "127.0.0.1"});
  fake_.set_listing("/", "from the right peer\r\n");
  auto s = Session(false);
  ASSERT_TRUE(s);
  EXPECT_EQ(List(*s), "from the right peer\r\n");
  // The listing alone would not show what became of the first connection. This event proves that
  // the client closed it.
  EXPECT_EQ(fake_.events(), (Lines{"closed by client: 127.0.0.2"}));
}

TEST_F(DataFake, ActiveModeRefusalEndsTheWaitForTheDataConnection) {
  // In active mode the client waits for the server to connect, which never happens after a
  // refusal. The 550 on the control connection has to end that wait.
  fake_.on("RETR", [](FakeFtpConn& c, const std::string&) { c.send("550 No such file\r\n"); });
  auto s = Session(false);
  ASSERT_TRUE(s);
  auto data = open_data_connection(*s, command_line("RETR", "/missing"), {150, 125});
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(ftp_error_text(data.error()), "Server meldet: 550 No such file");
  EXPECT_FALSE(s->data_connection_open());
}

TEST_F(DataFake, ActiveModeGivesUpWhenTheServerNeverConnects) {
  fake_.on("LIST", [](FakeFtpConn& c, const std::string&) { c.send("150 Here it comes\r\n"); });
  auto s = Session(false);
  ASSERT_TRUE(s);
  // The server announces the transfer but never connects, so only this timeout ends the wait. It
  // is shortened to 300 ms to keep the test quick.
  s->set_accept_timeout(std::chrono::milliseconds(300));
  EXPECT_EQ(List(*s), "error: Connection error: operation would block");
  EXPECT_FALSE(s->data_connection_open());
}

// The parameter selects the mode: true is passive, false is active.
class DataReal : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << server_.error();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the login.
    std::ofstream(server_.home() / "hello.txt") << "Hallo Welt";
    auto conn = ftp_connect(server_.site(GetParam()), server_.options().password, *store_);
    ASSERT_TRUE(conn.ok()) << conn.error();
    session_ = std::move(conn->session);
  }
  // Declared before the session, so it is destroyed after it and the session closes while the
  // server is still there.
  test::FtpServerProcess server_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  std::unique_ptr<FtpSession> session_;
};

TEST_P(DataReal, ListsAndDownloads) {
  const std::string listing =
      ReadAll(*session_, open_data_connection(*session_, command_line("LIST"), {150, 125}));
  // The layout of a listing line is up to the server, so only the file name is looked for.
  EXPECT_NE(listing.find("hello.txt"), std::string::npos) << listing;
  EXPECT_EQ(ReadAll(*session_, open_data_connection(*session_, command_line("RETR", "/hello.txt"),
                                                    {150, 125})),
            "Hallo Welt");
}

TEST_P(DataReal, MissingFileIsTheServersRefusal) {
  const std::string got = ReadAll(
      *session_, open_data_connection(*session_, command_line("RETR", "/nope.txt"), {150, 125}));
  // Only the code and our prefix are fixed; the words after 550 are the server's own.
  EXPECT_EQ(got.rfind("error: Server meldet: 550 ", 0), 0u) << got;
  EXPECT_FALSE(session_->data_connection_open());
}

// The names make the mode visible in the test list, such as ListsAndDownloads/Passive.
INSTANTIATE_TEST_SUITE_P(BothModes, DataReal, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

}  // namespace
}  // namespace sk
