// Names that are not UTF-8, through the headless host exactly as the page sends them, against
// vsftpd, which lists the bytes of a name as the disk holds them. In the command interface a
// byte outside UTF-8 travels as U+EF00 plus the byte ("caf\xe9" as "caf\uEFE9").
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "fixtures/ftp_daemon.h"
#include "fixtures/host_process.h"
#include "fixtures/host_site.h"
#include "fixtures/local_file.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Latin-1 names as vsftpd's disk holds them, and their forms in the command interface.
const std::string kCafeAcute = "caf\xe9.html";
const std::string kCafeGrave = "caf\xe8.html";
const std::string kJanuary = "J\xe4nner";
const std::string kMueller =
    "M\xfc"
    "ller.txt";
const std::string kCafeAcuteForm = "caf\uEFE9.html";
const std::string kCafeGraveForm = "caf\uEFE8.html";
const std::string kJanuaryForm = "J\uEFE4nner";
const std::string kMuellerForm = "M\uEFFCller.txt";

class HostByteNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "vsftpd cannot run here (needs root)";
    server = std::make_unique<test::FtpDaemonProcess>(test::FtpDaemon::Vsftpd);
    ASSERT_TRUE(server->running()) << server->error();
    test::put_dated(server->home() / kCafeAcute, "acute");
    test::put_dated(server->home() / kCafeGrave, "grave");
    test::put_dated(server->home() / kJanuary / kMueller, "mueller");
    ok("site_save", test::host_site("b-1", *server, local.path()));
  }
  void TearDown() override {
    if (server) {
      EXPECT_EQ(host.finish(), 0);
    }
  }
  json ok(const std::string& command, const json& args) { return host.ok(command, args); }
  std::set<std::string> names(const json& entries) {
    std::set<std::string> out;
    for (const json& e : entries) out.insert(e["name"].get<std::string>());
    return out;
  }
  // The final state of job `id`; the host's events are read while it answers requests, so a
  // cheap command is asked until the event is there (bounded).
  std::string job_state(const json& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& e : host.events()) {
        const json& p = e["payload"];
        if (e["event"] == "job" && p["id"] == id && p["state"] != "scan" && p["state"] != "running")
          return p["state"].get<std::string>() + " " + p["errors"].dump();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)host.call("sites_list", "{}");
    }
    return "job did not end";
  }

  std::unique_ptr<test::FtpDaemonProcess> server;
  test::TempDir local;
  test::HostProcess host;
};

TEST_F(HostByteNames, ListDownloadCompareDeleteAndUploadKeepEveryByte) {
  // Two names one byte apart stay two entries; a folder is entered by its bytes.
  EXPECT_EQ(names(ok("remote_list", {{"siteId", "b-1"}, {"rel", ""}})),
            (std::set<std::string>{kCafeAcuteForm, kCafeGraveForm, kJanuaryForm}));
  EXPECT_EQ(names(ok("remote_list", {{"siteId", "b-1"}, {"rel", kJanuaryForm}})),
            std::set<std::string>{kMuellerForm});

  const json down = ok("download", {{"siteId", "b-1"}, {"rels", {kCafeAcuteForm, kJanuaryForm}}});
  EXPECT_EQ(job_state(down), "done []");
  EXPECT_EQ(test::read_text(local.path() / kCafeAcute), "acute");
  EXPECT_EQ(test::read_text(local.path() / kJanuary / kMueller), "mueller");
  EXPECT_EQ(names(ok("local_list", {{"siteId", "b-1"}, {"rel", kJanuaryForm}})),
            std::set<std::string>{kMuellerForm});
  EXPECT_EQ(ok("file_read", {{"siteId", "b-1"}, {"rel", kJanuaryForm + "/" + kMuellerForm}}),
            "mueller");

  std::map<std::string, std::string> status;
  for (const json& row : ok("sync_compare", {{"siteId", "b-1"}, {"rel", nullptr}}))
    status[row["rel"].get<std::string>()] = row["status"].get<std::string>();
  EXPECT_EQ(status,
            (std::map<std::string, std::string>{{kCafeAcuteForm, "same"},
                                                {kCafeGraveForm, "remoteOnly"},
                                                {kJanuaryForm + "/" + kMuellerForm, "same"}}));

  ok("remote_delete", {{"siteId", "b-1"}, {"rel", kCafeAcuteForm}, {"isDir", false}});
  EXPECT_FALSE(fs::exists(server->home() / kCafeAcute));
  EXPECT_EQ(test::read_text(server->home() / kCafeGrave), "grave");
  ok("remote_rename",
     {{"siteId", "b-1"}, {"from", kCafeGraveForm}, {"to", "alt-" + kCafeGraveForm}});
  EXPECT_EQ(test::read_text(server->home() / ("alt-" + kCafeGrave)), "grave");

  test::put_dated(local.path() / kCafeAcute, "acute, edited");
  const json up = ok("upload", {{"siteId", "b-1"}, {"rels", {kCafeAcuteForm}}});
  EXPECT_EQ(job_state(up), "done []");
  EXPECT_EQ(test::read_text(server->home() / kCafeAcute), "acute, edited");
}

TEST_F(HostByteNames, LocalNameOutsideUtf8IsComparedAndUploadedUnderItsBytes) {
  const std::string local_name =
      "Gr\xfc\xdf"
      "e.txt";
  const std::string form = "Gr\uEFFC\uEFDFe.txt";
  test::put_dated(local.path() / local_name, "hallo");
  std::string seen;
  for (const json& row : ok("sync_compare", {{"siteId", "b-1"}, {"rel", nullptr}})) {
    if (row["rel"] == form) seen = row["status"];
  }
  EXPECT_EQ(seen, "localOnly");
  const json id =
      ok("sync_apply", {{"siteId", "b-1"}, {"uploads", {form}}, {"downloads", json::array()}});
  EXPECT_EQ(job_state(id), "done []");
  EXPECT_EQ(test::read_text(server->home() / local_name), "hallo");
}

TEST_F(HostByteNames, ASecondSpellingOfANameIsRefused) {
  // U+EFC3 U+EFA9 would spell the UTF-8 bytes of "é", which travel as themselves.
  auto answer =
      host.call("remote_delete",
                json{{"siteId", "b-1"}, {"rel", "caf\uEFC3\uEFA9.html"}, {"isDir", false}}.dump());
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["err"], "Invalid argument (os error 22)");
  EXPECT_TRUE(fs::exists(server->home() / kCafeAcute));
}

}  // namespace
}  // namespace sk
