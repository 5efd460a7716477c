// Listing remote folders and finding one item: pyftpdlib for real listings (links included),
// the fake server for the LIST fallback and for lines no real server sends.
#include "ftp/remote_list.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "ftp/fake_session_test.h"
#include "ftp/list_reader.h"
#include "ftp/print_entry.h"
#include "ftp/utc_time.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::FakeFtpConn;
using test::FakeFtpServer;
using Lines = std::vector<std::string>;

// Listing tests run against two servers: a real FTP process serving a home folder on disk, and a
// scripted fake whose replies and data the test chooses. The real one shows that names, sizes,
// links and refusals come out right; the fake records what the client sent, so its tests compare
// whole command sequences. The order of CWD, PASV and LIST is therefore part of what is fixed
// here. A session remembers whether the server can list a folder by path, so the order of listings
// inside one test matters too.
std::vector<std::string> Names(const std::vector<FileEntry>& entries) {
  std::vector<std::string> names;
  for (const FileEntry& e : entries) names.push_back(e.name);
  return names;
}

// The home folder is filled before the connection is opened, and both links have absolute targets
// inside that home. The expected lists in the tests below count on exactly these items, so a new
// item here changes the root listing.
class RemoteListReal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << server_.error();
    const fs::path h = server_.home();
    fs::create_directories(h / "docs");
    std::ofstream(h / "docs" / "inner.txt") << "in";
    // Five bytes of text, which is the size 5 expected of b.txt below.
    std::ofstream(h / "b.txt") << "12345";
    std::ofstream(h / "A.txt") << "";
    fs::create_directory_symlink(h / "docs", h / "web");
    fs::create_symlink(h / "b.txt", h / "note");
    // The time of day is set to 12:34, yet the test of the root listing expects midnight of
    // 2020-05-05. An `ls`-style line for an old file shows the year in place of the time, so just
    // the date survives.
    const int64_t t = utc_seconds(UtcDateTime{2020, 5, 5, 12, 34, 0});
    utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
    ::utime((h / "b.txt").c_str(), &times);
    auto conn = ftp_connect(server_.site(), server_.options().password, *store_);
    ASSERT_TRUE(conn.ok()) << conn.error();
    conn_ = std::move(conn).value();
  }
  test::FtpServerProcess server_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  // Declared last and so destroyed first: the connection goes away before the credential store and
  // the server process it was made with.
  PooledConn conn_;
};

TEST_F(RemoteListReal, FoldersFirstAndLinksToFoldersCountAsFolders) {
  auto entries = list_remote_dir(conn_, "/");
  ASSERT_TRUE(entries.ok()) << ftp_error_text(entries.error());
  // Folders come first, then files, with the names in order inside both groups. "web" stands among
  // the folders because its target is one, while "note" stays with the files.
  EXPECT_EQ(Names(*entries), (Lines{"docs", "web", "A.txt", "b.txt", "note"}));
  const auto& e = *entries;
  EXPECT_TRUE(e[1].isDir && e[1].link);   // web -> docs
  EXPECT_TRUE(!e[4].isDir && e[4].link);  // note -> b.txt
  EXPECT_EQ(e[3], (FileEntry{"b.txt", false, 5, utc_seconds(UtcDateTime{2020, 5, 5}), false}));
}

TEST_F(RemoteListReal, MissingFolderIsTheServersRefusal) {
  auto entries = list_remote_dir(conn_, "/nope");
  ASSERT_FALSE(entries.ok());
  const std::string text = ftp_error_text(entries.error());
  // `rfind(text, 0) == 0` is a test for a prefix. What follows the code 550 is the server's own
  // wording and is left open.
  EXPECT_EQ(text.rfind("Server meldet: 550 ", 0), 0u) << text;
}

// The result has two layers: an error when the lookup failed, and an empty optional when the
// folder was listed but holds no such name. The second is not an error.
TEST_F(RemoteListReal, FindsOneEntryByItsExactName) {
  auto docs = find_remote_entry(conn_, "/docs");
  ASSERT_TRUE(docs.ok());
  ASSERT_TRUE(docs->has_value());
  EXPECT_TRUE((*docs)->isDir);
  auto inner = find_remote_entry(conn_, "/docs/inner.txt");
  ASSERT_TRUE(inner.ok() && inner->has_value());
  EXPECT_EQ((*inner)->size, 2u);
  // The folder holds "A.txt", so a lookup that ignored case would find it here.
  auto wrong_case = find_remote_entry(conn_, "/a.txt");
  ASSERT_TRUE(wrong_case.ok());
  EXPECT_FALSE(wrong_case->has_value());
}

class RemoteListFake : public test::FakeSessionTest {};

TEST_F(RemoteListFake, ListDashARefusedIsAskedAgainWithPlainList) {
  fake_.on("LIST", [](FakeFtpConn& c, const std::string& arg) {
    // The refusal covers just the form with the option. The second LIST comes without an argument
    // and gets the data.
    if (arg.starts_with("-a")) return c.send("550 Unknown option\r\n");
    c.transfer("-rw-r--r-- 1 u g 3 Jan 5 2023 only.txt\r\n");
  });
  auto entries = list_remote_dir(conn_, "/x");
  ASSERT_TRUE(entries.ok()) << ftp_error_text(entries.error());
  EXPECT_EQ(Names(*entries), (Lines{"only.txt"}));
  // CWD is not repeated, but PASV is, because a passive data connection serves a single transfer.
  EXPECT_EQ(Commands(), (Lines{"CWD /x", "PASV", "LIST -a", "PASV", "LIST"}));
}

TEST_F(RemoteListFake, EmptyListDashAIsAskedAgainWithPlainList) {
  fake_.on("LIST", [](FakeFtpConn& c, const std::string& arg) {
    // Nothing at all, not even a "." line, comes back for "-a", so the empty answer is not taken
    // for an empty folder. A listing that holds just the dot entries is taken for one, as the test
    // with /empty shows. The second answer is in the DOS style, which must be read as well.
    c.transfer(arg == "-a" ? "" : "01-15-24  10:30AM  <DIR>  img\r\n");
  });
  auto entries = list_remote_dir(conn_, "/");
  ASSERT_TRUE(entries.ok());
  EXPECT_EQ(Names(*entries), (Lines{"img"}));
  EXPECT_EQ(Commands(), (Lines{"CWD /", "PASV", "LIST -a", "PASV", "LIST"}));
}

TEST_F(RemoteListFake, UnreadableLinesDotsAndImpossibleNamesAreLeftOut) {
  // Three kinds of line end are mixed here: CR LF, a bare LF, and none after the last line. The
  // byte 0xff is not valid UTF-8, and the name must still come through byte for byte.
  fake_.set_listing("/d",
                    "total 3\r\n"
                    "drwxr-xr-x 2 u g 0 Jan 5 2023 .\r\n"
                    "drwxr-xr-x 2 u g 0 Jan 5 2023 ..\r\n"
                    "this line means nothing\r\n"
                    "type=file;size=1; a/b\r\n"
                    "\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 kept\xff.txt\n"
                    "-rw-r--r-- 1 u g 2 Jan 5 2023 last-without-line-end");
  auto folder = list_remote_folder(conn_, "/d");
  ASSERT_TRUE(folder.ok());
  Lines names;
  for (const ListedEntry& e : folder->entries) names.push_back(e.entry.name);
  EXPECT_EQ(names, (Lines{"kept\xff.txt", "last-without-line-end"}));
  // The "total" line, the two dot entries and the blank line are left out without being counted.
  // The count covers just lines that could not be turned into a usable entry.
  EXPECT_EQ(folder->unread_lines, 2u) << "the line that means nothing and the one naming a/b";
}

TEST_F(RemoteListFake, BrokenListDashAIsNotFollowedByPlainListOnTheSameSession) {
  // The PASV reply names a port nobody listens on, so the data connection is refused.
  fake_.on("PASV", [](FakeFtpConn& c, const std::string&) {
    // Binding to port 0 lets the system pick a free port, getsockname reads which one, and closing
    // the socket leaves nobody listening there.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // PASV sends the port as two decimal bytes, high byte first: port 50000 becomes 195,80, since
    // 195 * 256 + 80 = 50000.
    const unsigned port = ntohs(a.sin_port);
    c.send("227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) + "," +
           std::to_string(port & 0xff) + ")\r\n");
  });
  fake_.on("LIST", [](FakeFtpConn& c, const std::string&) {
    c.send("425 Can't open data connection\r\n");
  });
  auto entries = list_remote_dir(conn_, "/x");
  ASSERT_FALSE(entries.ok());
  // The reported error is the refused data connection, not the 425 reply to LIST.
  EXPECT_EQ(ftp_error_text(entries.error()), "Connection error: Connection refused (os error 111)");
  // A marker command shows where the commands of the listing end on the server's side.
  (void)conn_.session->command(command_line("NOOP"), {200});
  Lines seen;
  // The command list is polled for up to 500 * 10 ms, about five seconds, until the marker shows
  // up. A plain LIST sent after the failure would stand before NOOP. The check for an empty list
  // comes first because `back()` needs an element.
  for (int i = 0; i < 500 && (seen.empty() || seen.back() != "NOOP"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen = Commands();
  }
  EXPECT_EQ(seen, (Lines{"CWD /x", "PASV", "LIST -a", "NOOP"}));
}

TEST_F(RemoteListFake, FailedLinkProbeOnlyLeavesTheLinkAFile) {
  fake_.set_listing("/d",
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 to-file -> f\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 to-dir -> x\r\n");
  // A link's kind is found by trying to change into it. A refusal means "not a folder" and must
  // not fail the listing as a whole.
  fake_.on("CWD", [](FakeFtpConn& c, const std::string& arg) {
    if (arg == "/d/to-file") return c.send("550 Not a directory\r\n");
    // LIST -a names no folder, so a replaced CWD handler has to keep the working folder up to date
    // itself.
    c.cwd = arg;
    c.send("250 OK\r\n");
  });
  auto entries = list_remote_dir(conn_, "/d");
  ASSERT_TRUE(entries.ok());
  // The probes go out in the server's order, to-file first, but the result is sorted with the
  // folder in front. The indices below rely on that, hence the ASSERT.
  ASSERT_EQ(Names(*entries), (Lines{"to-dir", "to-file"}));
  EXPECT_TRUE((*entries)[0].isDir);
  EXPECT_FALSE((*entries)[1].isDir);
  EXPECT_EQ(Commands(), (Lines{"CWD /d", "PASV", "LIST -a", "CWD /d/to-file", "CWD /d/to-dir"}));
}

TEST_F(RemoteListFake, FailedClosingReplyIsTheResultEvenWithLinesRead) {
  fake_.on("LIST", [](FakeFtpConn& c, const std::string&) {
    // The second argument replaces the closing reply after the data. One complete entry has
    // arrived by then, but a listing that may be cut short is reported as an error and not as a
    // shorter folder.
    c.transfer("-rw-r--r-- 1 u g 1 Jan 5 2023 a\r\n", "451 Transfer aborted\r\n");
  });
  auto entries = list_remote_dir(conn_, "/");
  ASSERT_FALSE(entries.ok());
  EXPECT_EQ(ftp_error_text(entries.error()), "Server meldet: 451 Transfer aborted");
}

// A folder as vsftpd, ProFTPD and Pure-FTPd list it with "-a": "." and ".." first.
std::string FolderWith(const std::string& name) {
  // Date, size and rights are the same whatever the name, so the name alone tells which folder a
  // listing came from.
  return "drwxr-xr-x 2 u g 0 Jan 5 2023 .\r\n"
         "drwxr-xr-x 9 u g 0 Jan 5 2023 ..\r\n"
         "-rw-r--r-- 1 u g 1 Jan 5 2023 " +
         name + "\r\n";
}

// Each folder holds one file named after itself, such as "in-a" in /a. A listing of the wrong
// folder therefore shows up as a wrong name and not just as an odd command.
class RemoteListRoundTrips : public test::FakeSessionTest {
 protected:
  void SetUp() override {
    test::FakeSessionTest::SetUp();
    for (const char* dir : {"/a", "/b", "/c", "/with blank"}) {
      // `dir + 1` skips the leading slash, so "/with blank" holds "in-with blank".
      fake_.set_listing(dir, FolderWith(std::string("in-") + (dir + 1)));
    }
  }
  // Lists the folders in turn on the same session, so what the session learns from one carries
  // over to the next. It returns void because ASSERT needs that; a failed ASSERT leaves this
  // helper, not the calling test.
  void ListAll(const Lines& folders) {
    for (const std::string& dir : folders) {
      auto entries = list_remote_dir(conn_, dir);
      ASSERT_TRUE(entries.ok()) << dir << ": " << ftp_error_text(entries.error());
      EXPECT_EQ(Names(*entries), (Lines{"in-" + dir.substr(1)})) << dir;
    }
  }
};

// The second folder is listed twice, by path and after a CWD, and the two results are compared.
// Once they agree, a folder costs two commands instead of three. A path with a blank still goes
// through CWD without undoing what was learned, as the last listing of /a shows.
TEST_F(RemoteListRoundTrips, FoldersAreListedByPathOnceTheFirstCheckAgrees) {
  ListAll({"/a", "/b", "/c", "/with blank", "/a"});
  const Lines first{"CWD /a", "PASV", "LIST -a"};  // as before: the check's base
  const Lines check{"PASV", "LIST -a /b", "CWD /b", "PASV", "LIST -a"};  // once a session
  const Lines by_path{"PASV", "LIST -a /c"};                             // from then on
  const Lines blank{"CWD /with blank", "PASV", "LIST -a"};  // some servers split at blanks
  const Lines again{"PASV", "LIST -a /a"};
  Lines want;
  for (const Lines* part : {&first, &check, &by_path, &blank, &again}) {
    want.insert(want.end(), part->begin(), part->end());
  }
  EXPECT_EQ(Commands(), want);
}

TEST_F(RemoteListRoundTrips, AServerThatRefusesAPathIsAskedAfterACwdForTheRestOfTheSession) {
  fake_.on("LIST", [](FakeFtpConn& c, const std::string& arg) {
    // Refuses just the forms with a path; a bare "-a" falls through and lists the working folder.
    if (arg.starts_with("-a /")) return c.send("550 No such file or directory.\r\n");
    c.transfer(FolderWith("in-" + c.cwd.substr(1)));
  });
  ListAll({"/a", "/b", "/c"});
  // The refused listing by path is followed by CWD, not by a plain LIST of the same path, and /c
  // is not tried by path again.
  const Lines want{"CWD /a", "PASV",       "LIST -a",                     //
                   "PASV",   "LIST -a /b", "CWD /b",  "PASV", "LIST -a",  // found out
                   "CWD /c", "PASV",       "LIST -a"};
  EXPECT_EQ(Commands(), want);
}

TEST_F(RemoteListRoundTrips, AServerThatIgnoresThePathIsFoundOutAtTheFirstCheck) {
  // During the check the working folder is still /a, so "LIST -a /b" answers with "in-a". The
  // listing after the CWD gives "in-b", and that is the one the caller gets.
  fake_.on("LIST", [](FakeFtpConn& c, const std::string&) {  // lists its working folder
    c.transfer(FolderWith("in-" + c.cwd.substr(1)));
  });
  ListAll({"/a", "/b", "/c"});
  const Lines want{"CWD /a", "PASV",       "LIST -a",                     //
                   "PASV",   "LIST -a /b", "CWD /b",  "PASV", "LIST -a",  // /a's names, not /b's
                   "CWD /c", "PASV",       "LIST -a"};
  EXPECT_EQ(Commands(), want);
}

TEST_F(RemoteListRoundTrips, AnEmptyWorkingFolderIsNoBaseForTheCheck) {
  // Its names (none) are what an empty folder listed by path gives too, whichever folder the
  // server lists, so the check waits for a working folder with entries.
  fake_.set_listing("/empty",
                    "drwxr-xr-x 2 u g 0 Jan 5 2023 .\r\n"
                    "drwxr-xr-x 9 u g 0 Jan 5 2023 ..\r\n");
  auto empty = list_remote_dir(conn_, "/empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  ListAll({"/a", "/b"});
  // /a is the second folder but still goes through CWD, since /empty gave nothing to compare with.
  // The check then happens at /b, with /a as its base.
  const Lines want{"CWD /empty", "PASV",       "LIST -a",  //
                   "CWD /a",     "PASV",       "LIST -a",  //
                   "PASV",       "LIST -a /b", "CWD /b",  "PASV", "LIST -a"};
  EXPECT_EQ(Commands(), want);
}

TEST_F(RemoteListRoundTrips, AMissingFolderFailsWithTheReplyToItsCwdAndChangesNothingLearned) {
  fake_.on("CWD", [](FakeFtpConn& c, const std::string& arg) {
    if (arg == "/nope") return c.send("550 Failed to change directory.\r\n");
    c.cwd = arg;
    c.send("250 OK\r\n");
  });
  ListAll({"/a"});
  auto missing = list_remote_dir(conn_, "/nope");  // by path: an empty listing, as vsftpd sends
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(ftp_error_text(missing.error()), "Server meldet: 550 Failed to change directory.");
  ListAll({"/b"});
  const Lines sent = Commands();
  const Lines want{"PASV", "LIST -a /nope", "CWD /nope",  // nothing learned from it
                   "PASV", "LIST -a /b",    "CWD /b",    "PASV", "LIST -a"};
  // The first three commands, CWD, PASV and LIST for /a, are skipped. The later listing of /b runs
  // the full check again: the failed folder neither confirmed nor ruled out listing by path.
  EXPECT_EQ(Lines(sent.begin() + 3, sent.end()), want);
}

TEST(RemoteListCap, AnEndlessListingFailsAtTheCapAndIsReadNoFurther) {
  const std::string too_large =
      "Connection error: the server sent a listing larger than 67108864 bytes";
  // The rows reach the limits in different ways. 67108864 bytes is 64 MiB. At 25 bytes a line the
  // first row passes 2.6 million lines before that, more than the item limit, so unreadable lines
  // do not count as items. The third row has 232 bytes a line and fills the bytes after some
  // 289,000 entries. The last needs 4 bytes an item and meets the item limit after 8 MiB.
  const struct {
    std::string line;
    std::string error;
    const char* why;
  } rows[] = {
      {"this line means nothing\r\n", too_large, "lines that give no entry"},
      {std::string(4096, 'x'), too_large, "one line that never ends"},
      {"-rw-r--r-- 1 u g 1 Jan 5 2023 " + std::string(200, 'n') + "\r\n", too_large, "entries"},
      {" a\r\n", "Connection error: the server sent a listing of more than 2097152 items",
       "tiny entries, many times the data's size in memory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // A new server and connection for every row: the byte count and the transcript start fresh,
    // and a session broken by one row cannot affect the next.
    FakeFtpServer fake;
    fake.set_endless_listing("/big", row.line);
    Site site = fake.site();
    auto store = make_memory_store();
    auto conn = ftp_connect(site, std::string("pw"), *store);
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto entries = list_remote_dir(*conn, "/big");
    ASSERT_FALSE(entries.ok());
    EXPECT_EQ(ftp_error_text(entries.error()), row.error);
    // Reading stopped at the cap: what the server got out is the cap and what the sockets
    // buffer, far from the fake's own bound.
    EXPECT_LT(fake.endless_bytes_sent(), kMaxListingBytes + (size_t{16} << 20));
    // The transcript also holds the login, so just its last three commands are compared.
    const Lines all = fake.transcript();
    EXPECT_EQ(Lines(all.end() - 3, all.end()), (Lines{"CWD /big", "PASV", "LIST -a"}))
        << "no plain LIST after a listing that broke the session";
  }
}

TEST(ListingLines, SplitAtLineFeedsWithoutCarriageReturns) {
  // Blank lines are dropped, and a final CR goes even where no line feed follows it, as after "c".
  EXPECT_EQ(listing_lines("a\r\nb\n\r\nc\r"), (Lines{"a", "b", "c"}));
  // A CR in the middle of a line is not a line end and stays part of the text.
  EXPECT_EQ(listing_lines("one\rinside\r\n"), (Lines{"one\rinside"}));
  EXPECT_TRUE(listing_lines("").empty());
}

}  // namespace
}  // namespace sk
