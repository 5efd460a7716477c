// Upload and download jobs through the headless host, exactly as the page starts them: the
// answers, the printed "job" and "fs-changed" events, and the host waiting for running jobs
// at the end of its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "fixtures/ftp_server.h"
#include "fixtures/host_process.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Drives upload and download jobs against an FTP server process and checks the answers, the
// collected events and the files on both sides. Each test first saves a site with site_save,
// because the job commands name it by id alone, and calls finish() before it judges transferred
// files. The second test also writes a sync history into the host's data folder beforehand, giving
// the download command records to hold local copies against. Events are filtered by name, in the
// order the host object collected them.
std::vector<nlohmann::json> payloads(const test::HostProcess& host, const std::string& name) {
  std::vector<nlohmann::json> out;
  for (const auto& e : host.events()) {
    if (e["event"] == name) out.push_back(e["payload"]);
  }
  return out;
}

TEST(HostJobs, AnUploadAndADownloadRunToTheirEndWithTheirEvents) {
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::TempDir local;
  fs::create_directories(local.path() / "css");
  // These 6 bytes are what the upload's final event must report as "bytes".
  std::ofstream(local.path() / "css" / "site.css") << "body{}";
  std::ofstream(server.home() / "robots.txt") << "User-agent: *";
  test::HostProcess host;
  // The local path goes through a JSON dump, which adds the quotes and escapes it needs; the other
  // values are inserted as they are.
  const std::string site = R"({"site":{"id":"h-1","name":"Kunde","host":"127.0.0.1","port":)" +
                           std::to_string(server.port()) + R"(,"user":")" + server.options().user +
                           R"(","passive":true,"localPath":)" +
                           nlohmann::json(local.path().string()).dump() + R"(},"password":")" +
                           server.options().password + "\"}";
  auto saved = host.call("site_save", site);
  ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "no answer");

  auto up = host.call("upload", R"({"siteId":"h-1","rels":["css/site.css"]})");
  ASSERT_TRUE(up);
  // The answer to a started job is its id, here 1 and then 2, and the same ids key the events
  // below.
  EXPECT_EQ((*up)["ok"], 1) << up->dump();
  auto down = host.call("download", R"({"siteId":"h-1","rels":["robots.txt"]})");
  ASSERT_TRUE(down);
  EXPECT_EQ((*down)["ok"], 2) << down->dump();
  // Neither job has been waited for until here; the host lets running jobs end after its input
  // closes, so the checks below see final states.
  EXPECT_EQ(host.finish(), 0);

  std::map<int, nlohmann::json> last;
  // A later event overwrites an earlier one with the same id, which leaves the last report of each
  // job. Two entries mean that no further job ran.
  for (const auto& p : payloads(host, "job")) last[p["id"].get<int>()] = p;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1]["label"], "Hochladen: site.css");
  EXPECT_EQ(last[1]["state"], "done") << last[1];
  EXPECT_EQ(last[1]["bytes"], 6);
  EXPECT_EQ(last[2]["label"], "Herunterladen: robots.txt");
  EXPECT_EQ(last[2]["state"], "done") << last[2];
  auto changed = payloads(host, "fs-changed");
  // The event names the side that changed and the folder, not the file: css/site.css gives "css"
  // on the server, and robots.txt gives "" for the local root.
  EXPECT_NE(std::find(changed.begin(), changed.end(),
                      nlohmann::json::parse(R"({"siteId":"h-1","side":"remote","dir":"css"})")),
            changed.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(),
                      nlohmann::json::parse(R"({"siteId":"h-1","side":"local","dir":""})")),
            changed.end());
  std::ifstream uploaded(server.home() / "css" / "site.css");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(uploaded), {}), "body{}");
  EXPECT_TRUE(fs::exists(local.path() / "robots.txt"));
  EXPECT_TRUE(fs::exists(host.data_dir() / "sync" / "h-1.json"));
}

// Opening a server file (a download with "serverSize") starts no job over a local copy that
// holds work since its last transfer, and leaves that copy as it is; otherwise it downloads.
TEST(HostJobs, OpeningAServerFileStartsNoDownloadOverAChangedLocalCopy) {
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::TempDir local;
  test::HostProcess host;
  auto put = [](const fs::path& file, const std::string& text, int64_t mtime) {
    // The temporary stream closes at the end of this statement, so the write cannot disturb the
    // time set next.
    std::ofstream(file, std::ios::binary) << text;
    fs::last_write_time(file, std::chrono::file_clock::from_sys(
                                  std::chrono::sys_seconds(std::chrono::seconds(mtime))));
  };
  struct Case {
    const char* rel;
    const char* local;   // none: no local copy
    const char* record;  // the file's sync-history record, or none
    // True: the answer is "localChanged" and the local text must survive. Such a row needs a local
    // copy, since its text is compared at the end.
    bool asks;
  };
  // With a record, size and time must both match: "alt" has 3 bytes and time 1600000000, as in
  // kept.txt, while "altered" has 7 bytes and touched.txt is recorded with 1500000000. Without a
  // record the size is held against serverSize 6, so "123456" may be replaced and "1234" may not.
  const Case cases[] = {
      {"fresh.txt", nullptr, nullptr, false},                                 // nothing to lose
      {"kept.txt", "alt", R"({"lm":1600000000,"ls":3,"rs":6})", false},       // as last transferred
      {"edited.txt", "altered", R"({"lm":1600000000,"ls":3,"rs":6})", true},  // new size
      {"touched.txt", "alt", R"({"lm":1500000000,"ls":3,"rs":6})", true},     // new time
      {"unknown-same.txt", "123456", nullptr, false},  // no record, the server's size
      {"unknown-other.txt", "1234", nullptr, true},    // no record, another size
  };
  nlohmann::json history = nlohmann::json::object();
  for (const Case& c : cases) {
    // "server" is 6 bytes long, matching both "rs" in the records and the serverSize sent below.
    std::ofstream(server.home() / c.rel) << "server";
    if (c.local) put(local.path() / c.rel, c.local, 1600000000);
    if (c.record) history[c.rel] = nlohmann::json::parse(c.record);
  }
  // The history has to be in place before the first download asks for it. An output stream creates
  // no folders, so "sync" is made first, and the file carries the site's id as its name.
  fs::create_directories(host.data_dir() / "sync");
  std::ofstream(host.data_dir() / "sync" / "h-1.json") << history.dump();
  const std::string site = R"({"site":{"id":"h-1","name":"Kunde","host":"127.0.0.1","port":)" +
                           std::to_string(server.port()) + R"(,"user":")" + server.options().user +
                           R"(","passive":true,"localPath":)" +
                           nlohmann::json(local.path().string()).dump() + R"(},"password":")" +
                           server.options().password + "\"}";
  ASSERT_TRUE(host.call("site_save", site));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rel);
    nlohmann::json args = {{"siteId", "h-1"}, {"rels", {c.rel}}, {"serverSize", 6}};
    auto answer = host.call("download", args.dump());
    ASSERT_TRUE(answer && answer->contains("ok")) << (answer ? answer->dump() : "no answer");
    // The two outcomes differ in type: an object when the local copy is kept, a job number when a
    // download starts.
    if (c.asks)
      EXPECT_EQ((*answer)["ok"], nlohmann::json::parse(R"({"localChanged":true})"));
    else
      EXPECT_TRUE((*answer)["ok"].is_number()) << answer->dump();
  }
  // A job number only says that the download has started, so the files are read after the host has
  // ended.
  EXPECT_EQ(host.finish(), 0);
  for (const Case& c : cases) {
    std::ifstream now(local.path() / c.rel);
    // For example, edited.txt must still read "altered", while kept.txt must now read "server".
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(now), {}), c.asks ? c.local : "server")
        << c.rel;
  }
}

}  // namespace
}  // namespace sk
