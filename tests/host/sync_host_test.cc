// Comparison, sync apply, mark same, copy and drop through the headless host, exactly as the
// page sends them: the answers and the printed "progress" and "job" events.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fixtures/ftp_server.h"
#include "fixtures/host_process.h"
#include "fixtures/host_site.h"
#include "fixtures/local_file.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Compares a local folder with a server's home through the host, then changes files by sync, copy
// and drop, and reads the results from answers, events and the files themselves. SetUp saves site
// h-1 before the test body, so later commands need only its id. A command that starts a job
// answers with the job's id, and job_end() turns that id into the job's final event. Each job is
// waited for this way before the next step relies on its files.
class HostSync : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    json site = test::host_site("h-1", server, local.path());
    site["site"]["name"] = "Kunde";
    auto saved = host.call("site_save", site.dump());
    ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "no answer");
  }
  json ok(const std::string& command, const json& args) { return host.ok(command, args); }
  std::vector<json> payloads(const std::string& name) const {
    std::vector<json> out;
    for (const auto& e : host.events()) {
      if (e["event"] == name) out.push_back(e["payload"]);
    }
    return out;
  }
  // The final "job" event of `id`; the host's events are read while it answers requests, so
  // a cheap command is asked until the event is there (bounded).
  json job_end(const json& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const json& p : payloads("job")) {
        // Every state other than "scan" and "running" counts as the end, so a job that failed is
        // returned too and the caller has to check the state.
        if (p["id"] == id && p["state"] != "scan" && p["state"] != "running") return p;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)host.call("sites_list", "{}");
    }
    ADD_FAILURE() << "job " << id << " did not end";
    return nullptr;
  }

  // Members are destroyed in reverse order, so the host goes first, while its server and folders
  // still exist.
  test::FtpServerProcess server;
  test::TempDir local;
  test::TempDir desktop;
  test::HostProcess host;
};

TEST_F(HostSync, CompareApplyMarkCopyAndDropAnswerAndReport) {
  // One file exists only locally, one only on the server and one on both sides with different
  // sizes, which gives the three rows expected below.
  test::put_dated(local.path() / "new.txt", "new");
  test::put_dated(server.home() / "img" / "logo.png", "png");
  test::put_dated(local.path() / "differs.txt", "local");
  test::put_dated(server.home() / "differs.txt", "remote!");

  const json rows = ok("sync_compare", {{"siteId", "h-1"}, {"rel", nullptr}});
  ASSERT_EQ(rows.size(), 3u) << rows.dump();
  // Both times are equal, so the sizes alone, 5 bytes for "local" and 7 for "remote!", make this
  // row "different".
  EXPECT_EQ(rows[0], json::parse(R"({"rel":"differs.txt","status":"different","localSize":5,)"
                                 R"("localMtime":1672876800,"remoteSize":7,)"
                                 R"("remoteMtime":1672876800})"));
  const std::vector<json> progress = payloads("progress");
  // front() and back() need at least one element, so an empty list has to stop the test here.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), json::parse(R"({"siteId":"h-1","kind":"scan","rel":"","index":0,)"
                                          R"("total":0,"error":null})"));
  EXPECT_EQ(progress.back()["kind"], "done");

  const json id = ok(
      "sync_apply", {{"siteId", "h-1"}, {"uploads", {"new.txt"}}, {"downloads", {"img/logo.png"}}});
  // The answer arrives while the job may still be running; comparing before its end could find
  // files not yet transferred.
  const json end = job_end(id);
  EXPECT_EQ(end["label"], "Synchronisieren: 1 ↑ · 1 ↓");
  EXPECT_EQ(end["state"], "done") << end.dump();
  // The answer 1 is the number of files marked. Nothing is transferred, so differs.txt keeps its 5
  // and 7 bytes and yet compares as "same" afterwards.
  EXPECT_EQ(ok("sync_mark_same", {{"siteId", "h-1"}, {"rels", {"differs.txt"}}}), 1);
  for (const json& row : ok("sync_compare", {{"siteId", "h-1"}})) {
    EXPECT_EQ(row["status"], "same") << row.dump();
  }

  const json copy = ok("copy_items", {{"siteId", "h-1"},
                                      {"from", "local"},
                                      {"items", {{{"rel", "new.txt"}, {"isDir", false}}}},
                                      {"to", "local"},
                                      {"dest", ""}});
  // Source and destination are the same folder, so the copy gets a new name with the addition
  // placed before the extension.
  EXPECT_EQ(job_end(copy)["label"], "Kopieren: new.txt");
  EXPECT_TRUE(fs::exists(local.path() / "new - Kopie.txt"));

  // The dropped file lies outside the site's local folder, so it is passed by its full path rather
  // than relative to the site.
  test::put_dated(desktop.path() / "dropped.txt", "d");
  // Nothing has created "in" on the server before, so the drop has to create it as well.
  const json drop = ok("drop_paths", {{"siteId", "h-1"},
                                      {"paths", {(desktop.path() / "dropped.txt").string()}},
                                      {"side", "remote"},
                                      {"dest", "in"}});
  EXPECT_EQ(job_end(drop)["state"], "done");
  EXPECT_TRUE(fs::exists(server.home() / "in" / "dropped.txt"));
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace sk
