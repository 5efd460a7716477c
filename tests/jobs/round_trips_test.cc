// Round trips per file on an open connection, counted by the scripted server: it records what
// arrives from the client and how many replies had gone out by then, so actions with the same
// count were sent without waiting in between. A small file up or down costs at most two; a
// server that refuses a transfer command sent before its data connection gets the plain order
// from then on, and every file still arrives.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "fixtures/ftp_server_fake.h"
#include "job_fixture.h"

namespace sk {
namespace {

using test::FakeFtpConn;
using test::file_text;
using test::write_file_at;
using Arrivals = std::vector<test::FakeFtpServer::Arrival>;

bool readable_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

constexpr const char* kEarlyNote = "(next line before the closing reply)";

// The waits for a reply in `arrivals` from the first PASV that carries a transfer command on
// (the listing of a download's scan comes before): the distinct reply counts of what the
// client sent, QUIT left out. Lines that the server found waiting before a closing reply
// (kEarlyNote) were sent before it: they count with the note, not when the server read them.
int round_trips_of_transfers(const Arrivals& arrivals) {
  size_t from = 0;
  while (from + 1 < arrivals.size() &&
         !(arrivals[from].what == "PASV" && (arrivals[from + 1].what.starts_with("RETR") ||
                                             arrivals[from + 1].what.starts_with("STOR")))) {
    ++from;
  }
  std::set<int> rounds;
  int early = -1, read_at = -1;  // the note's count, and when the lines it saw were read
  for (size_t i = from; i < arrivals.size(); ++i) {
    int count = arrivals[i].replies_before;
    if (arrivals[i].what == kEarlyNote) {
      early = count;
      read_at = -1;
    } else if (early >= 0) {
      if (read_at < 0) read_at = count;
      if (count == read_at)
        count = early;
      else
        early = -1;
    }
    if (arrivals[i].what != "QUIT") rounds.insert(count);
  }
  return static_cast<int>(rounds.size());
}

size_t notes_of(const Arrivals& arrivals, const std::string& what) {
  return std::count_if(arrivals.begin(), arrivals.end(),
                       [&](const auto& a) { return a.what == what; });
}

class RoundTrips : public ::testing::Test {
 protected:
  void SetUp() override {
    Site site = server.site("s-1");
    site.connections = 1;
    jobs.add_site(site, "pw");
  }
  // STOR: the data connection, then the 150 (after a short look whether the data came without
  // waiting for it), the data until the client closes, 226. Each client action is noted.
  void accept_uploads() {
    server.on("STOR", [this](FakeFtpConn& c, const std::string& path) {
      const int fd = c.open_data();
      if (fd < 0) return c.send("425 No data connection\r\n");
      c.note("data connection");
      const bool early = readable_within(fd, 2000);
      if (early) c.note("data");
      c.send("150 Ok to send data\r\n");
      if (!early && readable_within(fd, 5000)) c.note("data");
      const std::string bytes = c.receive(fd);
      std::lock_guard<std::mutex> hold(mu);
      stored[path] = bytes;
      c.send("226 Transfer complete\r\n");
    });
  }
  // RETR: 150, the file's name as its content, 226; the data connection is noted.
  void serve_downloads() {
    server.on("RETR", [](FakeFtpConn& c, const std::string& path) {
      c.send("150 Opening data connection\r\n");
      const int fd = c.open_data();
      if (fd < 0) return c.send("425 No data connection\r\n");
      c.note("data connection");
      const std::string bytes = "content of " + path;
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ::close(fd);
      c.send("226 Transfer complete\r\n");
    });
  }
  std::string final_state(const std::string& cmd, const std::string& args) {
    const uint64_t id = jobs.start(cmd, args);
    auto final_event = jobs.final_json(id);
    if (!final_event) return "no final event";
    return (*final_event)["state"].get<std::string>() + " " + (*final_event)["errors"].dump();
  }

  test::FakeFtpServer server;
  test::JobHarness jobs;
  std::mutex mu;
  std::map<std::string, std::string> stored;  // guarded by mu
};

TEST_F(RoundTrips, SmallUploadsCostTwoRoundTripsAFile) {
  accept_uploads();
  for (const char* name : {"a.html", "b.html", "c.html"})
    write_file_at(jobs.local.path() / name, std::string("<p>") + name);
  EXPECT_EQ(final_state("upload", R"({"siteId":"s-1","rels":["a.html","b.html","c.html"]})"),
            "done []");
  EXPECT_LE(round_trips_of_transfers(server.arrivals()), 2 * 3);
  std::lock_guard<std::mutex> hold(mu);
  EXPECT_EQ(stored["/b.html"], "<p>b.html");
  EXPECT_EQ(stored.size(), 3u);
}

TEST_F(RoundTrips, SmallDownloadsCostTwoRoundTripsAFile) {
  serve_downloads();
  server.set_listing("/",
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 a.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 b.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 c.html\r\n");
  EXPECT_EQ(final_state("download", R"({"siteId":"s-1","rels":[""]})"), "done []");
  EXPECT_LE(round_trips_of_transfers(server.arrivals()), 2 * 3);
  EXPECT_EQ(file_text(jobs.local.path() / "c.html"), "content of /c.html");
}

// vsftpd sends a download's 226 only once it sees the data connection closed: the next file's
// PASV and RETR go out as soon as the data has ended, so the wait for that 226 is no round trip
// of its own.
TEST_F(RoundTrips, SmallDownloadsFromAServerThatAnswersOnceTheDataIsClosedCostTwoRoundTripsAFile) {
  server.set_closing_waits(true);
  server.on("RETR",
            [](FakeFtpConn& c, const std::string& path) { c.transfer("content of " + path); });
  server.set_listing("/",
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 a.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 b.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 c.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 d.html\r\n");
  EXPECT_EQ(final_state("download", R"({"siteId":"s-1","rels":[""]})"), "done []");
  const Arrivals arrivals = server.arrivals();
  EXPECT_EQ(notes_of(arrivals, kEarlyNote), 3u) << "each file after the first went out early";
  EXPECT_LE(round_trips_of_transfers(arrivals), 2 * 4);
  EXPECT_EQ(server.connections(), 1);
  for (const char* name : {"a.html", "b.html", "c.html", "d.html"})
    EXPECT_EQ(file_text(jobs.local.path() / name), std::string("content of /") + name);
}

// A file whose transfer went out before the reply of the one before it was read still gets its
// own outcome: a refusal of its RETR, or a failed closing reply, fails that file alone, and the
// files around it arrive on the same connection.
TEST_F(RoundTrips, AFileSentAheadThatFailsFailsAloneAndTheOthersArrive) {
  struct Case {
    const char* why;
    std::function<void(FakeFtpConn&, const std::string&)> serve_b;
    const char* error;
  };
  const Case cases[] = {
      {"its RETR refused",
       [](FakeFtpConn& c, const std::string&) { c.send("550 Permission denied\r\n"); },
       "b.html: Server meldet: 550 Permission denied"},
      {"its closing reply a failure",
       [](FakeFtpConn& c, const std::string&) {
         c.transfer("cut", "451 Local error in processing\r\n");
       },
       "b.html: Server meldet: 451 Local error in processing"},
  };
  for (const Case& k : cases) {
    test::FakeFtpServer fake;
    fake.set_closing_waits(true);
    fake.on("RETR", [&](FakeFtpConn& c, const std::string& path) {
      if (path == "/b.html") return k.serve_b(c, path);
      c.transfer("content of " + path);
    });
    fake.set_listing("/",
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 a.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 b.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 c.html\r\n");
    test::JobHarness harness;
    Site site = fake.site("s-2");
    site.connections = 1;
    harness.add_site(site, "pw");
    const uint64_t id = harness.start("download", R"({"siteId":"s-2","rels":[""]})");
    auto final_event = harness.final_json(id);
    ASSERT_TRUE(final_event) << k.why;
    EXPECT_EQ((*final_event)["errors"].dump(), std::string("[\"") + k.error + "\"]") << k.why;
    EXPECT_EQ(file_text(harness.local.path() / "a.html"), "content of /a.html") << k.why;
    EXPECT_EQ(file_text(harness.local.path() / "c.html"), "content of /c.html") << k.why;
    EXPECT_FALSE(std::filesystem::exists(harness.local.path() / "b.html")) << k.why;
    EXPECT_EQ(fake.connections(), 1) << k.why << ": the session stayed in step";
  }
}

// A server that answers a transfer command which came before its data connection could be made
// with 503, as one that reads commands strictly one after the other might.
TEST_F(RoundTrips, AServerRefusingEarlyTransferCommandsGetsThePlainOrderAndEveryFile) {
  int early_refusals = 0;
  const auto refuse_early = [&](FakeFtpConn& c) {
    if (c.replies_at_arrival() >= c.replies()) return false;
    ++early_refusals;
    c.send("503 Bad sequence of commands\r\n");
    return true;
  };
  server.on("STOR", [&](FakeFtpConn& c, const std::string& path) {
    if (refuse_early(c)) return;
    c.send("150 Ok to send data\r\n");
    const int fd = c.open_data();
    const std::string bytes = fd >= 0 ? c.receive(fd) : "";
    std::lock_guard<std::mutex> hold(mu);
    stored[path] = bytes;
    c.send("226 Transfer complete\r\n");
  });
  for (const char* name : {"a.html", "b.html"})
    write_file_at(jobs.local.path() / name, std::string("<p>") + name);
  EXPECT_EQ(final_state("upload", R"({"siteId":"s-1","rels":["a.html","b.html"]})"), "done []");
  EXPECT_EQ(early_refusals, 1);  // remembered for the session after the first
  EXPECT_EQ(server.connections(), 1);
  std::lock_guard<std::mutex> hold(mu);
  EXPECT_EQ(stored["/a.html"], "<p>a.html");
  EXPECT_EQ(stored["/b.html"], "<p>b.html");
}

TEST_F(RoundTrips, AServerRefusingEarlyDownloadsGetsThePlainOrderAndEveryFile) {
  int early_refusals = 0;
  server.on("RETR", [&](FakeFtpConn& c, const std::string& path) {
    if (c.replies_at_arrival() < c.replies()) {
      ++early_refusals;
      return c.send("425 Use PASV first\r\n");
    }
    c.transfer("content of " + path);
  });
  server.set_listing("/",
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 a.html\r\n"
                     "-rw-r--r-- 1 u g 17 Jan 01 2024 b.html\r\n");
  EXPECT_EQ(final_state("download", R"({"siteId":"s-1","rels":[""]})"), "done []");
  EXPECT_EQ(early_refusals, 1);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(file_text(jobs.local.path() / "a.html"), "content of /a.html");
  EXPECT_EQ(file_text(jobs.local.path() / "b.html"), "content of /b.html");
}

}  // namespace
}  // namespace sk
