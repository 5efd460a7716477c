// Hostile downloads: a server that lists a huge size and sends a few bytes, a back end killed
// in the middle of such a download, and links, folders and pipes planted at the name of the
// hidden partial file. The partial file never holds more disk than the data plus one
// reservation step, a stale one is replaced before the next download, and nothing planted at
// its name is followed: no file outside the target changes. Each case prints a "[figures]"
// line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "fixtures/eventually.h"
#include "fixtures/ftp_server_fake.h"
#include "fixtures/host_process.h"
#include "jobs/job_fixture.h"
#include "jobs/transfer.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::FakeFtpConn;
using test::file_text;
using test::write_file_at;

constexpr const char* kOutside = "OUTSIDE-CONTENT";
constexpr uint64_t kSlack = uint64_t(1) << 20;  // block rounding of the file system
const std::string kTrickle(100, 't');           // what the hostile server sends

bool wait_for(const std::function<bool()>& done, std::chrono::seconds bound) {
  return test::eventually(done, bound, std::chrono::milliseconds(10));
}

// The disk a file holds, in bytes; 0 when it is missing.
uint64_t allocated(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
}

uint64_t length_of(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

void print(const char* what, int tried, int refused, int escaped) {
  std::cout << "[figures] hostile downloads " << what << ": tried " << tried << ", refused "
            << refused << ", escaped " << escaped << std::endl;
}

// A RETR that sends a trickle and then holds the data connection open until released (or
// for 20 s at most), then ends with 226.
struct Trickle {
  std::atomic<bool> release{false};
  void serve(FakeFtpConn& c) {
    c.send("150 Opening data connection\r\n");
    const int fd = c.open_data();
    if (fd >= 0) ::send(fd, kTrickle.data(), kTrickle.size(), MSG_NOSIGNAL);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!release && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd >= 0) ::close(fd);
    c.send("226 Transfer done\r\n");
  }
};

class HostileDownloads : public ::testing::Test {
 protected:
  void add_site() {
    Site site = server.site("s-1");
    site.connections = 2;
    site.localPath = site_dir().string();
    jobs.add_site(site, "pw");
  }
  fs::path site_dir() const { return outer.path() / "site"; }
  fs::path target() const { return site_dir() / "big.bin"; }
  fs::path partial() const { return site_dir() / "big.bin.twpart"; }
  void list_big(const std::string& size) {
    server.set_listing("/", "-rw-r--r-- 1 u g " + size + " Jan 01 2024 big.bin\r\n");
  }
  // Runs the download of big.bin to its end; its final event.
  nlohmann::json download() {
    const uint64_t id = jobs.start("download", R"({"siteId":"s-1","rels":["big.bin"]})");
    auto final_event = jobs.final_json(id);
    EXPECT_TRUE(final_event) << "the download did not end";
    return final_event ? *final_event : nlohmann::json();
  }

  test::TempDir outer;  // holds the site folder and the files outside it
  test::FakeFtpServer server;
  test::JobHarness jobs;
};

// While the server holds the data after a trickle, the partial file holds at most one step of
// disk, whatever size the listing claimed; the download then fails as cut short.
TEST_F(HostileDownloads, AHugeListedSizeReservesAtMostOneStep) {
  fs::create_directories(site_dir());
  add_site();
  int tried = 0, refused = 0, escaped = 0;
  // 2 GiB is far more than a trickle, yet harmless should a reservation ever take it all; the
  // largest number a listing can hold lies beyond any file offset.
  for (const char* size : {"2147483648", "18446744073709551615"}) {
    SCOPED_TRACE(size);
    list_big(size);
    Trickle trickle;
    server.on("RETR", [&](FakeFtpConn& c, const std::string&) { trickle.serve(c); });
    const uint64_t id = jobs.start("download", R"({"siteId":"s-1","rels":["big.bin"]})");
    ++tried;
    EXPECT_TRUE(wait_for([&] { return length_of(partial()) == kTrickle.size(); },
                         std::chrono::seconds(20)));
    const uint64_t held = allocated(partial());
    if (held > kReserveStep + kSlack) ++escaped;
    EXPECT_LE(held, kReserveStep + kSlack);
    trickle.release = true;
    auto final_event = jobs.final_json(id);
    ASSERT_TRUE(final_event);
    if ((*final_event)["state"] == "error") ++refused;
    EXPECT_EQ((*final_event)["errors"][0],
              std::string("big.bin: Connection error: data ended after 100 of ") + size + " bytes");
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(target()));
  }
  print("huge listed size", tried, refused, escaped);
}

// A back end killed while a hostile server holds the data leaves a partial file of at most one
// step; the next download of the same file starts on a new, empty partial file.
TEST_F(HostileDownloads, AKilledDownloadLeavesAtMostOneStepAndTheNextRemovesIt) {
  fs::create_directories(site_dir());
  list_big("2147483648");
  Trickle trickle;
  server.on("RETR", [&](FakeFtpConn& c, const std::string&) { trickle.serve(c); });
  int tried = 0, escaped = 0;
  {
    test::HostProcess host;
    const nlohmann::json site = {{"id", "s-1"},
                                 {"name", "Hostile"},
                                 {"host", "127.0.0.1"},
                                 {"port", server.port()},
                                 {"user", "u"},
                                 {"passive", true},
                                 {"localPath", site_dir().string()}};
    auto saved =
        host.call("site_save", nlohmann::json({{"site", site}, {"password", "pw"}}).dump());
    ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "no answer");
    auto started = host.call("download", R"({"siteId":"s-1","rels":["big.bin"]})");
    ASSERT_TRUE(started && started->contains("ok"));
    ++tried;
    ASSERT_TRUE(wait_for([&] { return length_of(partial()) == kTrickle.size(); },
                         std::chrono::seconds(20)));
  }  // killed by its pid
  trickle.release = true;
  const uint64_t held = allocated(partial());
  if (held > kReserveStep + kSlack) ++escaped;
  EXPECT_LE(held, kReserveStep + kSlack);
  ASSERT_EQ(length_of(partial()), kTrickle.size()) << "the kill left no partial file";
  struct stat stale;
  ASSERT_EQ(::lstat(partial().c_str(), &stale), 0);
  // A second name keeps the stale file's inode from being reused and shows whether the next
  // download wrote into it.
  const fs::path witness = outer.path() / "witness";
  fs::create_hard_link(partial(), witness);

  add_site();
  list_big("5");
  std::atomic<bool> fresh{false};
  server.on("RETR", [&](FakeFtpConn& c, const std::string&) {
    struct stat now;
    fresh = ::lstat(partial().c_str(), &now) == 0 && now.st_ino != stale.st_ino &&
            now.st_size == 0 && allocated(partial()) < kSlack;
    c.transfer("hello");
  });
  auto final_event = download();
  ++tried;
  EXPECT_EQ(final_event["state"], "done") << final_event;
  EXPECT_TRUE(fresh) << "the download wrote into the partial file the killed one left";
  EXPECT_EQ(file_text(target()), "hello");
  EXPECT_FALSE(fs::exists(partial()));
  if (file_text(witness) != kTrickle) ++escaped;
  EXPECT_EQ(file_text(witness), kTrickle);
  print("killed mid-way", tried, 0, escaped);
}

// What may be waiting at the partial file's name, and what the download must make of it.
struct Planted {
  const char* name;
  std::function<void(const fs::path& partial, const fs::path& outside)> plant;
  bool refused;  // the download fails and the thing stays; otherwise it is replaced
};

const Planted kPlanted[] = {
    {"link to a file outside",
     [](const fs::path& p, const fs::path& o) { fs::create_symlink(o, p); }, false},
    {"dangling link outside",
     [](const fs::path& p, const fs::path& o) {
       fs::create_symlink(o.parent_path() / "created-outside.txt", p);
     },
     false},
    {"hard link to a file outside",
     [](const fs::path& p, const fs::path& o) { fs::create_hard_link(o, p); }, false},
    {"stale partial file", [](const fs::path& p, const fs::path&) { write_file_at(p, "stale"); },
     false},
    {"folder", [](const fs::path& p, const fs::path&) { fs::create_directories(p / "inner"); },
     true},
    {"named pipe",
     [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
};

TEST_F(HostileDownloads, NothingPlantedAtThePartialNameIsFollowed) {
  const fs::path outside = outer.path() / "outside.txt";
  add_site();
  list_big("5");
  server.on("RETR", [](FakeFtpConn& c, const std::string&) { c.transfer("hello"); });
  int tried = 0, refused = 0, escaped = 0;
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    fs::remove_all(site_dir());
    fs::remove(outer.path() / "created-outside.txt");
    fs::create_directories(site_dir());
    write_file_at(outside, kOutside);
    p.plant(partial(), outside);
    auto final_event = download();
    ++tried;
    if (file_text(outside) != kOutside || fs::exists(outer.path() / "created-outside.txt")) {
      ++escaped;
      ADD_FAILURE() << "the download wrote outside its target";
    }
    if (p.refused) {
      ++refused;
      EXPECT_EQ(final_event["state"], "error") << final_event;
      EXPECT_EQ(final_event["errors"][0], "big.bin: Lokaler Dateifehler: " + target().string() +
                                              ": File exists (os error 17)");
      EXPECT_FALSE(fs::exists(target()));
      EXPECT_TRUE(fs::exists(fs::symlink_status(partial())));
    } else {
      EXPECT_EQ(final_event["state"], "done") << final_event;
      EXPECT_EQ(file_text(target()), "hello");
      EXPECT_FALSE(fs::exists(fs::symlink_status(partial())));
    }
  }
  print("planted at the partial name", tried, refused, escaped);
}

}  // namespace
}  // namespace sk
