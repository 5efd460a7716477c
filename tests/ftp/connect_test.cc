// ftp_connect against the scripted fake server (transcripts, odd replies) and against
// pyftpdlib (a real login).
#include "ftp/connect.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using test::FakeFtpConn;
using test::FakeFtpServer;
using Lines = std::vector<std::string>;

// Runs ftp_connect against a scripted server and compares the error text, the commands the server
// received and the login directory. A test first sets its replies or greeting and changes `site_`,
// then calls `Connect`, which keeps the directory for later checks. The transcript shows how far
// the login got before it stopped. A table for the parsing of PWD replies and two logins on a real
// server follow.
class ConnectFake : public ::testing::Test {
 protected:
  ConnectFake() {
    site_ = fake_.site("site-1");
    site_.user = "webuser";
  }

  // Connects and answers the error text, or "ok".
  std::string Connect(const std::optional<std::string>& password = "pw") {
    auto conn = ftp_connect(site_, password, *store_);
    if (!conn.ok()) return conn.error();
    // Copied out because the connection ends with this call. After a failed connect it keeps its
    // earlier value.
    login_dir_ = conn->login_dir;
    return "ok";
  }

  // The raw text is sent as it stands, so it must bring its own CRLF. The handler runs later,
  // during `Connect`, and therefore holds a copy of the text.
  void Reply(const std::string& verb, const std::string& raw) {
    fake_.on(verb, [raw](FakeFtpConn& c, const std::string&) { c.send(raw); });
  }
  void Greet(const std::string& raw) {
    fake_.on_connect([raw](FakeFtpConn& c) { c.send(raw); });
  }

  FakeFtpServer fake_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  Site site_;
  std::string login_dir_;
};

TEST_F(ConnectFake, LogsInSwitchesToBinaryAndAsksForTheDirectory) {
  Reply("PWD", "257 \"/home/web\" is current\r\n");
  ASSERT_EQ(Connect(), "ok");
  // Binary mode is set right after the login, and PWD comes last.
  EXPECT_EQ(fake_.transcript(), (Lines{"USER webuser", "PASS pw", "TYPE I", "PWD"}));
  EXPECT_EQ(login_dir_, "/home/web");
}

TEST_F(ConnectFake, UserAnsweredWith230SendsNoPassword) {
  // 230 in answer to USER means the login is already complete, so PASS must be left out.
  Reply("USER", "230 Welcome, no password needed\r\n");
  ASSERT_EQ(Connect(), "ok");
  EXPECT_EQ(fake_.transcript(), (Lines{"USER webuser", "TYPE I", "PWD"}));
}

TEST_F(ConnectFake, EmptyPasswordArgumentReadsTheStoredOne) {
  // An empty password argument counts as none given, and the one stored under the site id is used.
  // Index 1 of the transcript is the command after USER.
  ASSERT_TRUE(store_password(*store_, "site-1", "from-keyring").ok());
  ASSERT_EQ(Connect(""), "ok");
  EXPECT_EQ(fake_.transcript()[1], "PASS from-keyring");
}

TEST_F(ConnectFake, NothingStoredSendsAnEmptyPassword) {
  ASSERT_EQ(Connect(std::nullopt), "ok");
  EXPECT_EQ(fake_.transcript()[1], "PASS ");
}

TEST_F(ConnectFake, RejectedUserIsALoginFailureWithTheServersReply) {
  Reply("USER", "530 Login incorrect.\r\n");
  EXPECT_EQ(Connect(), "Login fehlgeschlagen: Server meldet: 530 Login incorrect.");
  // The attempt ends at the refused USER, so the password never leaves the client.
  EXPECT_EQ(fake_.transcript(), (Lines{"USER webuser"}));
}

TEST_F(ConnectFake, RejectedPasswordIsALoginFailure) {
  Reply("PASS", "530 Authentication failed.\r\n");
  EXPECT_EQ(Connect("wrong"), "Login fehlgeschlagen: Server meldet: 530 Authentication failed.");
}

TEST_F(ConnectFake, RefusedBinaryTypeHasNoLoginPrefix) {
  Reply("TYPE", "504 Type not supported\r\n");
  // The login itself has succeeded by now, so the text must not blame it.
  EXPECT_EQ(Connect(), "Server meldet: 504 Type not supported");
}

TEST_F(ConnectFake, FailedPwdGivesTheRootSilently) {
  // PWD only supplies a starting directory. Its failure does not fail the connection, and "/"
  // takes its place.
  Reply("PWD", "550 Not allowed\r\n");
  ASSERT_EQ(Connect(), "ok");
  EXPECT_EQ(login_dir_, "/");
}

TEST_F(ConnectFake, CrLfInTheUserNameIsRefusedBeforeAnythingIsSent) {
  // Sent as it is, this name would put a second command, DELE, on the control connection. The
  // empty transcript shows that not even the first half went out.
  site_.user = "webuser\r\nDELE /index.html";
  EXPECT_EQ(Connect(),
            "Login fehlgeschlagen: Connection error: FTP command must not contain CR or LF");
  EXPECT_TRUE(fake_.transcript().empty());
}

TEST_F(ConnectFake, MultiLineGreetingIsOneReply) {
  // "220-" opens the reply and only "220" followed by a space ends it. If the first line counted
  // as a whole reply, the second would be taken for the answer to USER.
  Greet("220-Welcome to the fake\r\n220-Second line\r\n220 Ready\r\n");
  EXPECT_EQ(Connect(), "ok");
}

TEST_F(ConnectFake, BusyGreetingGivesTheWholeReply) {
  Greet("421-Too many users\r\n421 Try again later\r\n");
  // The line break inside the reply stays, and only the one at its end is removed.
  EXPECT_EQ(Connect(), "Server meldet: 421-Too many users\r\n421 Try again later");
  EXPECT_TRUE(fake_.transcript().empty());
}

TEST_F(ConnectFake, GreetingCutOffMidReply) {
  fake_.on_connect([](FakeFtpConn& c) {
    c.send("220-Welcome\r\n");
    c.close();
  });
  EXPECT_EQ(Connect(), "Connection error: connection closed during multiline response");
}

TEST_F(ConnectFake, GreetingOverTheCap) {
  fake_.on_connect([](FakeFtpConn& c) {
    // Each line is 4 + 1020 + 2 = 1026 bytes, so the 256th passes the cap of 262144. No line ends
    // the reply, which leaves the cap as the only thing that can stop the reading. The loop also
    // ends once the client has hung up.
    const std::string line = "220-" + std::string(1020, 'x') + "\r\n";
    for (int i = 0; i < 300 && !c.closed(); ++i) c.send(line);
    c.close();
  });
  EXPECT_EQ(Connect(), "Connection error: the server sent a reply larger than 262144 bytes");
}

TEST_F(ConnectFake, HostOfBlanksOnly) {
  // The host is trimmed before it is tested for emptiness, so blanks alone count as no host.
  site_.host = "  \t ";
  EXPECT_EQ(Connect(), "Kein FTP-Host eingetragen");
}

TEST_F(ConnectFake, HostWithBlanksAroundIsUsedWithoutThem) {
  site_.host = "  127.0.0.1 ";
  EXPECT_EQ(Connect(), "ok");
}

TEST(Connect, RefusedTcpConnection) {
  // A port that was free a moment ago and has no listener now.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port is left at 0, so the kernel picks a free one on bind. getsockname reads it back
  // before the socket is closed.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  Site site;
  site.host = "127.0.0.1";
  site.port = ntohs(a.sin_port);
  auto store = make_memory_store();
  auto conn = ftp_connect(site, std::nullopt, *store);
  ASSERT_FALSE(conn.ok());
  // 111 is the number of ECONNREFUSED on Linux.
  EXPECT_EQ(conn.error(), "Connection error: Connection refused (os error 111)");
}

TEST(QuotedDirectory, TableOfPwdReplies) {
  struct Case {
    const char* reply;
    std::optional<std::string> dir;
  } cases[] = {
      {"257 \"/\" is current\r\n", "/"},
      {"257 \"/a \"quoted\" dir\" created\r\n", "/a \"quoted\" dir"},  // first to last quote
      {"257 /no/quotes\r\n", std::nullopt},
      {"257 \"only one\r\n", std::nullopt},
      {"257 \"/J\xe4nner\"\r\n", "/J\xe4nner"},  // not UTF-8: its bytes, sent back exactly
  };
  // The directory runs from the first quote to the last, so inner quotes belong to it. With fewer
  // than two quotes there is no directory.
  for (const Case& c : cases) EXPECT_EQ(quoted_directory(c.reply), c.dir) << c.reply;
}

class ConnectReal : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, so no test runs against a server that did not
  // start.
  void SetUp() override { ASSERT_TRUE(server_.running()) << server_.error(); }
  test::FtpServerProcess server_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
};

TEST_F(ConnectReal, LogsInWithTheRightPassword) {
  auto conn = ftp_connect(server_.site(), server_.options().password, *store_);
  ASSERT_TRUE(conn.ok()) << conn.error();
  EXPECT_EQ(conn->login_dir, "/");
  // Logging in uses the control connection only.
  EXPECT_FALSE(conn->session->data_connection_open());
}

TEST_F(ConnectReal, WrongPasswordIsALoginFailure) {
  auto conn = ftp_connect(server_.site(), std::string("not-the-password"), *store_);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error(), "Login fehlgeschlagen: Server meldet: 530 Authentication failed.");
}

}  // namespace
}  // namespace sk
