// Transfer jobs against the scripted server, where the exact replies and the transcript
// matter: a refused folder, a 421 in the middle of a job, and a download cancelled half-way.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "fixtures/ftp_server_fake.h"
#include "job_fixture.h"
#include "jobs/job_engine.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::FakeFtpConn;
using test::file_text;
using test::write_file_at;
using Lines = std::vector<std::string>;

// Runs jobs of the harness against the scripted server over real sockets. Each test scripts
// replies with server.on, lets a job finish, then compares its final event, the files left in the
// local folder and the commands the server saw.
class TransferProtocol : public ::testing::Test {
 protected:
  // Stores the site "s-1" on the fake server and answers it as the jobs see it.
  Site add_site(uint8_t connections) {
    Site site = server.site("s-1");
    site.connections = connections;
    jobs.add_site(site, "pw");
    // Filled in after add_site has been called, for the test that hands the returned Site straight
    // to start_job. The other tests name the site by its id.
    site.localPath = jobs.local.path().string();
    return site;
  }
  // Accepts a STOR: 150, the data until the client closes, 226.
  static void accept_upload(FakeFtpConn& conn) {
    conn.send("150 Ok to send data\r\n");
    // A negative descriptor means there is no data connection to read. The 226 is sent all the
    // same, so the client is not left waiting for a reply.
    const int fd = conn.open_data();
    if (fd >= 0) conn.receive(fd);
    conn.send("226 Transfer complete\r\n");
  }
  // Filters the commands of all connections, in the transcript's order. rfind with position 0 can
  // match only at the start of a line, so "STOR" in the middle of a path is not counted.
  Lines lines_starting(const std::string& prefix) const {
    Lines out;
    for (const std::string& line : server.transcript()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }

  // Declared before jobs and so destroyed after it: the server is still there while the harness
  // shuts down.
  test::FakeFtpServer server;
  test::JobHarness jobs;
};

TEST_F(TransferProtocol, ARefusedFolderGivesOneLinePerFileAndAsksForTheFolderOnce) {
  // One connection carries both files in turn, which fixes the order of the STOR lines compared
  // below.
  add_site(1);
  write_file_at(jobs.local.path() / "ro/a.txt", "a");
  write_file_at(jobs.local.path() / "ro/b.txt", "b");
  server.on("MKD",
            [](FakeFtpConn& c, const std::string&) { c.send("550 Permission denied.\r\n"); });
  server.on("STOR",
            [](FakeFtpConn& c, const std::string&) { c.send("550 Permission denied.\r\n"); });
  auto final_event = jobs.run_job("upload", R"({"siteId":"s-1","rels":["ro"]})");
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "error");
  EXPECT_EQ((*final_event)["total"], 2);
  EXPECT_EQ((*final_event)["failed"], 2);
  EXPECT_EQ((*final_event)["errors"],
            nlohmann::json::parse(R"(["ro/a.txt: Server meldet: 550 Permission denied.",
                                     "ro/b.txt: Server meldet: 550 Permission denied."])"));
  // The refused MKD does not stop the files: each STOR is still sent and gets its own refusal. The
  // second file finds the folder already asked for and sends no second MKD.
  EXPECT_EQ(lines_starting("MKD"), (Lines{"MKD /ro"}));
  EXPECT_EQ(lines_starting("STOR"), (Lines{"STOR /ro/a.txt", "STOR /ro/b.txt"}));
  EXPECT_EQ(server.connections(), 1);  // a refusal keeps the connection
  // No file got through, so the job announces no change.
  EXPECT_TRUE(jobs.events("fs-changed").empty());
}

TEST_F(TransferProtocol, A421DuringAnUploadIsTriedAgainOnAFreshConnection) {
  add_site(2);
  write_file_at(jobs.local.path() / "index.html", "<html>");
  // Counts over all connections: the first STOR sees 0 and gets the 421, the second sees 1 and is
  // accepted. Atomic because the handler need not run on the test's thread.
  std::atomic<int> stores{0};
  server.on("STOR", [&](FakeFtpConn& c, const std::string&) {
    if (stores++ == 0) {
      c.send("421 Too many connections.\r\n");
      c.close();
      return;
    }
    accept_upload(c);
  });
  auto final_event = jobs.run_job("upload", R"({"siteId":"s-1","rels":["index.html"]})");
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done") << *final_event;
  EXPECT_EQ((*final_event)["errors"].size(), 0u);
  // The STOR is the last line of the first connection: after the 421 nothing more is sent on it,
  // and the second STOR belongs to the new one.
  EXPECT_EQ(server.transcript(0).back(), "STOR /index.html");
  EXPECT_EQ(lines_starting("STOR"), (Lines{"STOR /index.html", "STOR /index.html"}));
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(TransferProtocol, ACancelledDownloadLeavesNoPartialFileAndTheOldTarget) {
  add_site(2);
  write_file_at(jobs.local.path() / "big.bin", "old content");
  // The listed size is far more than the handler can send. 20 s at 5 ms a chunk is at most 4000
  // chunks of 8192 bytes, about 33 MB of the 100 MB, so the download cannot finish before it is
  // cancelled.
  server.set_listing("/", "-rw-r--r-- 1 u g 100000000 Jan 01 2024 big.bin\r\n");
  std::atomic<bool> sending{false};
  server.on("RETR", [&](FakeFtpConn& c, const std::string&) {
    c.send("150 Opening data connection\r\n");
    const int fd = c.open_data();
    const std::string chunk(8192, 'z');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop normally ends when the job closes its side and send fails. MSG_NOSIGNAL turns that
    // into an error return, as SIGPIPE would end the test process; the deadline bounds the loop if
    // the job never closes.
    while (fd >= 0 && std::chrono::steady_clock::now() < deadline &&
           ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
      sending = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd >= 0) ::close(fd);
    c.send("426 Transfer aborted\r\n");
  });
  // Started without waiting for the end, since the test has to act while the job runs.
  const uint64_t id = jobs.start("download", R"({"siteId":"s-1","rels":["big.bin"]})");
  // One deadline for both waits below, so together they take at most 20 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!sending && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(sending);
  // The server sending is not yet the job receiving: cancel once the job has counted bytes.
  const auto received = [&] {
    for (const auto& e : jobs.events("job"))
      if (e["bytes"].get<uint64_t>() > 0) return true;
    return false;
  };
  while (!received() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(received());
  // The data goes into big.bin.twpart beside the target, which is why the old big.bin can survive
  // a cancel.
  EXPECT_TRUE(fs::exists(jobs.local.path() / "big.bin.twpart"));
  EXPECT_EQ(*jobs.h.call("cancel_job", R"({"id":)" + std::to_string(id) + "}"), "null");
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "cancelled");
  // The interrupted file counts neither as failed nor as done and adds no error line, yet the
  // bytes already received stay in the count.
  EXPECT_EQ((*final_event)["failed"], 0);
  EXPECT_EQ((*final_event)["done"], 0);
  EXPECT_EQ((*final_event)["errors"].size(), 0u);
  EXPECT_GT((*final_event)["bytes"].get<uint64_t>(), 0u);
  EXPECT_EQ(file_text(jobs.local.path() / "big.bin"), "old content");
  EXPECT_FALSE(fs::exists(jobs.local.path() / "big.bin.twpart"));
  EXPECT_FALSE(fs::exists(jobs.h.data_dir() / "sync"));
}

// A failure of the local side is the file's own: named as local with its path, tried once,
// and the connection it happened beside carries the next file.
TEST_F(TransferProtocol, AFailedRenameIsALocalErrorTriedOnceAndKeepsThePartialFile) {
  add_site(1);
  // A folder with something in it stands where the file x should go, so the download itself
  // succeeds and only the final rename of x.twpart fails. Nothing is in the way of y.
  fs::create_directories(jobs.local.path() / "x" / "inside");
  server.set_listing("/",
                     "-rw-r--r-- 1 u g 5 Jan 01 2024 x\r\n-rw-r--r-- 1 u g 5 Jan 01 2024 y\r\n");
  server.on("RETR", [](FakeFtpConn& c, const std::string&) { c.transfer("hello"); });
  auto final_event = jobs.run_job("download", R"({"siteId":"s-1","rels":["x","y"]})");
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "error");
  EXPECT_EQ((*final_event)["done"], 1);
  EXPECT_EQ((*final_event)["failed"], 1);
  // The message names the target x, not the partial file the rename started from.
  EXPECT_EQ((*final_event)["errors"],
            nlohmann::json::array({"x: Lokaler Dateifehler: " + (jobs.local.path() / "x").string() +
                                   ": Is a directory (os error 21)"}));
  // One RETR for x shows that the local failure is not tried again, unlike the 421 above.
  EXPECT_EQ(lines_starting("RETR"), (Lines{"RETR /x", "RETR /y"}));
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(file_text(jobs.local.path() / "x.twpart"), "hello");
  EXPECT_EQ(file_text(jobs.local.path() / "y"), "hello");
  EXPECT_TRUE(fs::is_directory(jobs.local.path() / "x" / "inside"));
}

TEST_F(TransferProtocol, AnUploadOfAVanishedFileFailsOnceAsALocalError) {
  const Site site = add_site(2);
  const uint64_t id =
      start_job(jobs.h.app(), jobs.h.state(), site, "Test", [](JobContext& job) -> Status {
        // The task is queued by hand for a file that was never created, so the job first learns of
        // its absence when it opens the file.
        enqueue_task(job.progress, job.queue, upload_task("gone.txt", "gone.txt"));
        return {};
      });
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["failed"], 1);
  EXPECT_EQ((*final_event)["errors"],
            nlohmann::json::array(
                {"gone.txt: Lokaler Dateifehler: " + (jobs.local.path() / "gone.txt").string() +
                 ": No such file or directory (os error 2)"}));
  EXPECT_TRUE(lines_starting("STOR").empty());
  EXPECT_EQ(server.connections(), 0);  // a file that cannot be opened takes no connection
}

// The size in the listing only sets the least a download must bring: a file that grew since
// it was listed arrives whole, one that arrives shorter fails, however large the listed size.
TEST_F(TransferProtocol, TheListedSizeIsTheLeastADownloadMustBring) {
  struct Case {
    const char* listed;
    std::string sent;
    const char* error;  // null: the file arrives whole
  };
  // With 5 listed, 20000 bytes are a success, while 3 bytes against 100 are an error. The last
  // size still fits a signed 64-bit number and must reach the same check, not fail earlier for
  // being so large.
  const Case cases[] = {
      {"5", "hello", nullptr},
      {"5", std::string(20000, 'g'), nullptr},
      {"0", "not empty any more", nullptr},
      {"100", "cut", "f.bin: Connection error: data ended after 3 of 100 bytes"},
      {"9000000000000000000", "cut",
       "f.bin: Connection error: data ended after 3 of 9000000000000000000 bytes"},
  };
  add_site(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    server.set_listing("/", std::string("-rw-r--r-- 1 u g ") + c.listed + " Jan 01 2024 f.bin\r\n");
    // Set anew for each case, before its job starts. The reference stays valid because the cases
    // outlive the loop.
    server.on("RETR", [&](FakeFtpConn& conn, const std::string&) { conn.transfer(c.sent); });
    // Takes away the result of the case before, so a file found below comes from this job. The
    // first time there is nothing to remove, which is no error.
    fs::remove(jobs.local.path() / "f.bin");
    auto final_event = jobs.run_job("download", R"({"siteId":"s-1","rels":["f.bin"]})");
    ASSERT_TRUE(final_event);
    if (c.error == nullptr) {
      EXPECT_EQ((*final_event)["state"], "done");
      EXPECT_EQ(file_text(jobs.local.path() / "f.bin"), c.sent);
    } else {
      EXPECT_EQ((*final_event)["errors"], nlohmann::json::array({c.error}));
      EXPECT_FALSE(fs::exists(jobs.local.path() / "f.bin"));
    }
    // A download that ends short removes its partial file too, while the failed rename above keeps
    // a complete one.
    EXPECT_FALSE(fs::exists(jobs.local.path() / "f.bin.twpart"));
  }
}

}  // namespace
}  // namespace sk
