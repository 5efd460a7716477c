// Upload and download jobs through the headless host, exactly as the page starts them: the
// answers, the printed "job" and "fs-changed" events, and the host waiting for running jobs
// at the end of its input.
#include <gtest/gtest.h>

#include <algorithm>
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

// Saves one site, starts an upload and a download on it, and then judges both from the events the
// host printed and the files on each side. The calls answer with a job id while the work may still
// be going on, so finish comes before events or files are looked at. The helper here picks the
// payloads of one event name in the order they were printed.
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
  // Each file exists on one side only, so finding it on the other side later proves the transfer.
  std::ofstream(local.path() / "css" / "site.css") << "body{}";
  std::ofstream(server.home() / "robots.txt") << "User-agent: *";
  test::HostProcess host;
  // The local path goes through a JSON dump, which adds the quotes and escapes the characters a
  // path may hold.
  const std::string site = R"({"site":{"id":"h-1","name":"Kunde","host":"127.0.0.1","port":)" +
                           std::to_string(server.port()) + R"(,"user":")" + server.options().user +
                           R"(","passive":true,"localPath":)" +
                           nlohmann::json(local.path().string()).dump() + R"(},"password":")" +
                           server.options().password + "\"}";
  auto saved = host.call("site_save", site);
  ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "no answer");

  auto up = host.call("upload", R"({"siteId":"h-1","rels":["css/site.css"]})");
  ASSERT_TRUE(up);
  // Job ids count up from 1 in a new host, so the upload is 1 and the download below is 2.
  EXPECT_EQ((*up)["ok"], 1) << up->dump();
  auto down = host.call("download", R"({"siteId":"h-1","rels":["robots.txt"]})");
  ASSERT_TRUE(down);
  EXPECT_EQ((*down)["ok"], 2) << down->dump();
  EXPECT_EQ(host.finish(), 0);

  std::map<int, nlohmann::json> last;
  // A later event overwrites an earlier one with the same id, which leaves the last state of each
  // job.
  for (const auto& p : payloads(host, "job")) last[p["id"].get<int>()] = p;
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1]["label"], "Hochladen: site.css");
  EXPECT_EQ(last[1]["state"], "done") << last[1];
  // The uploaded text body{} is 6 bytes long.
  EXPECT_EQ(last[1]["bytes"], 6);
  EXPECT_EQ(last[2]["label"], "Herunterladen: robots.txt");
  EXPECT_EQ(last[2]["state"], "done") << last[2];
  // The changed folder is the one that received the file: css on the server, and the root, written
  // as an empty string, on the local side. Other events may stand between them, so the order is
  // left open.
  auto changed = payloads(host, "fs-changed");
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

}  // namespace
}  // namespace sk
