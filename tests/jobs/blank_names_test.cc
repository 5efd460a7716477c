// Names that begin with blanks, or are blanks only, make the whole round trip against real
// servers: the listing shows them exactly, beside a name that differs only by the blank, and a
// download, upload, rename and delete send exactly those names back.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "fixtures/ftp_daemon.h"
#include "job_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::write_file_at;
using Json = nlohmann::json;

// Runs one scenario against each of two real FTP servers: SetUp puts three files on the server and
// stores the site under the id s-1, which the commands of the test name. Plain commands answer at
// once as text through call, while transfers run as jobs through run_job, which waits for the
// final event. The test then compares names and contents on both sides. Its steps build on each
// other: the last listing shows the upload, the rename and the delete before it.
class BlankNames : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running against a server that did not start.
    ASSERT_TRUE(peer.running()) << peer.error();
    Site site = peer.site();
    site.id = "s-1";
    jobs.add_site(site, peer.password());
    // The three contents differ, so a file fetched or stored under its neighbour's name shows up.
    write_file_at(peer.pub() / " lead.txt", "with a blank");
    write_file_at(peer.pub() / "lead.txt", "without");
    write_file_at(peer.pub() / "  ", "blanks only");
  }
  std::string call(const std::string& command, const Json& args) {
    auto answer = jobs.h.call(command, args.dump());
    return answer.ok() ? *answer : "error: " + answer.error();
  }
  // The names remote_list answers for the remote root.
  std::vector<std::string> remote_names() {
    const Json listed = Json::parse(call("remote_list", {{"siteId", "s-1"}, {"rel", ""}}));
    std::vector<std::string> names;
    for (const Json& e : listed) names.push_back(e["name"]);
    return names;
  }
  void run_job(const std::string& command, const Json& args) {
    const uint64_t id = jobs.start(command, args.dump());
    auto final_event = jobs.final_json(id);
    // Leaves only this helper: the test body goes on after a failed job.
    ASSERT_TRUE(final_event);
    EXPECT_EQ((*final_event)["state"], "done") << *final_event;
  }

  // Declared before jobs and so destroyed after it: the harness waits for running jobs while the
  // server still exists.
  test::FtpPeer peer{GetParam()};
  test::JobHarness jobs;
};

TEST_P(BlankNames, ListedDownloadedUploadedRenamedAndDeletedByTheirExactNames) {
  // In byte order: a blank sorts before a letter, so two blanks come before " lead.txt".
  EXPECT_EQ(remote_names(), (std::vector<std::string>{"  ", " lead.txt", "lead.txt"}));

  run_job("download", {{"siteId", "s-1"}, {"rels", {" lead.txt", "  ", "lead.txt"}}});
  const fs::path local = jobs.local.path();
  EXPECT_EQ(file_text(local / " lead.txt"), "with a blank");
  EXPECT_EQ(file_text(local / "lead.txt"), "without");
  EXPECT_EQ(file_text(local / "  "), "blanks only");

  write_file_at(local / " up.txt", "up");
  run_job("upload", {{"siteId", "s-1"}, {"rels", {" up.txt"}}});
  EXPECT_EQ(file_text(peer.pub() / " up.txt"), "up");
  EXPECT_FALSE(fs::exists(peer.pub() / "up.txt"));

  EXPECT_EQ(call("remote_rename", {{"siteId", "s-1"}, {"from", "  "}, {"to", "   "}}), "null");
  EXPECT_EQ(file_text(peer.pub() / "   "), "blanks only");
  EXPECT_EQ(call("remote_delete", {{"siteId", "s-1"}, {"rel", " lead.txt"}, {"isDir", false}}),
            "null");
  EXPECT_TRUE(fs::exists(peer.pub() / "lead.txt")) << "the name without the blank is another file";
  EXPECT_EQ(remote_names(), (std::vector<std::string>{"   ", " up.txt", "lead.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Peers, BlankNames, ::testing::Values("pyftpdlib", "vsftpd"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sk
