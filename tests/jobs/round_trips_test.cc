// Round trips per file on an open connection, counted by the scripted server: it records what
// arrives from the client and how many replies had gone out by then, so actions with the same
// count were sent without waiting in between. A small file up or down costs at most two; a
// server that refuses a transfer command sent before its data connection gets the plain order
// from then on, and every file still arrives.
#include <gtest/gtest.h>
#include <poll.h>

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

// The waits for a reply in `arrivals` from the first PASV that carries a transfer command on
// (the listing of a download's scan comes before): the distinct reply counts of what the
// client sent, QUIT left out.
int round_trips_of_transfers(const Arrivals& arrivals) {
  size_t from = 0;
  while (from + 1 < arrivals.size() &&
         !(arrivals[from].what == "PASV" && (arrivals[from + 1].what.starts_with("RETR") ||
                                             arrivals[from + 1].what.starts_with("STOR")))) {
    ++from;
  }
  std::set<int> rounds;
  for (size_t i = from; i < arrivals.size(); ++i) {
    if (arrivals[i].what != "QUIT") rounds.insert(arrivals[i].replies_before);
  }
  return static_cast<int>(rounds.size());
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
