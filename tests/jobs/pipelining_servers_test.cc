// Real servers take a transfer command sent together with its PASV, before the data connection
// is made: pyftpdlib, vsftpd, ProFTPD and Pure-FTPd (tests/fixtures/ftp_daemon.h), each on
// 127.0.0.1 and stopped by its pid. A small file (sent before the first reply) and a larger one
// go up and come down whole, and the session still pipelines afterwards (a refusal would have
// turned that off); downloads and listings sent before the closing reply of the transfer before
// them are answered in order. The daemons need root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/ftp_daemon.h"
#include "fixtures/temp_dir.h"
#include "ftp/connect.h"
#include "ftp/control_connection.h"
#include "ftp/session.h"
#include "job_fixture.h"
#include "jobs/transfer.h"
#include "local/site_root.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class PipeliningServers : public ::testing::TestWithParam<std::string> {};

TEST_P(PipeliningServers, TakeTransferCommandsSentWithTheirPasv) {
  if (GetParam() != "pyftpdlib" && ::geteuid() != 0) GTEST_SKIP() << "the daemons need root";
  test::FtpPeer peer(GetParam());
  ASSERT_TRUE(peer.running()) << peer.error();
  Site site = peer.site();
  site.id = "pipelining";
  auto store = make_memory_store();
  auto conn = ftp_connect(site, peer.password(), *store);
  ASSERT_TRUE(conn.ok()) << conn.error();

  test::TempDir dir;
  auto root = SiteRoot::open(dir.path().string());
  ASSERT_TRUE(root.ok()) << root.error();
  const std::string small = "<p>klein</p>\n";
  const std::string large(300 * 1024, 'g');  // beyond what goes before the first reply
  JobControl control;
  for (const auto& [name, content] : {std::pair{"small.html", small}, {"large.bin", large}}) {
    const fs::path local = dir.path() / name;
    test::write_file_at(local, content);
    const std::string remote = "/pub/" + std::string(name);
    auto sent = upload_file(*conn, remote, local.string(), control);
    ASSERT_TRUE(sent.ok()) << name << ": " << ftp_error_text(sent.error());
    EXPECT_EQ(sent->bytes, content.size());
    const std::string back = "back-" + std::string(name);
    auto target = find_site_item(*root, back, LastLink::Keep);
    ASSERT_TRUE(target.ok()) << target.error();
    auto got = download_file(*conn, remote, *target, control, content.size());
    ASSERT_TRUE(got.ok()) << name << ": " << ftp_error_text(got.error());
    EXPECT_EQ(test::file_text(dir.path() / back), content) << name;
  }
  EXPECT_TRUE(conn->session->pipelines_transfers());
}

// Each next file's PASV and RETR go out before the closing reply of the one before it is read,
// and the server answers both in order: the files come down whole, one after the other on one
// session, and the session still pipelines.
TEST_P(PipeliningServers, TakeADownloadSentBeforeTheClosingReplyOfTheOneBefore) {
  if (GetParam() != "pyftpdlib" && ::geteuid() != 0) GTEST_SKIP() << "the daemons need root";
  test::FtpPeer peer(GetParam());
  ASSERT_TRUE(peer.running()) << peer.error();
  const std::vector<std::string> names = {"a.html", "b.html", "c.html"};
  for (const std::string& name : names) test::write_file_at(peer.pub() / name, "<p>" + name);
  Site site = peer.site();
  site.id = "ahead";
  auto store = make_memory_store();
  auto conn = ftp_connect(site, peer.password(), *store);
  ASSERT_TRUE(conn.ok()) << conn.error();
  test::TempDir dir;
  auto root = SiteRoot::open(dir.path().string());
  ASSERT_TRUE(root.ok()) << root.error();
  JobControl control;
  for (size_t i = 0; i < names.size(); ++i) {
    auto target = find_site_item(*root, names[i], LastLink::Keep);
    ASSERT_TRUE(target.ok()) << target.error();
    const std::string next = i + 1 < names.size() ? "/pub/" + names[i + 1] : "";
    auto got = download_file(*conn, "/pub/" + names[i], *target, control, std::nullopt,
                             [&] { return next; });
    ASSERT_TRUE(got.ok()) << names[i] << ": " << ftp_error_text(got.error());
    EXPECT_EQ(conn->session->transfer_ahead().command,
              next.empty() ? "" : command_line("RETR", next));
    EXPECT_EQ(test::file_text(dir.path() / names[i]), "<p>" + names[i]);
  }
  EXPECT_TRUE(conn->session->pipelines_transfers());
}

// A download job over a tree on the site's connections: its walk lists folders ahead of their
// closing replies, its files come down ahead of theirs, and every byte arrives.
TEST_P(PipeliningServers, ListATreeAndDownloadItsFilesWithEachSentAhead) {
  if (GetParam() != "pyftpdlib" && ::geteuid() != 0) GTEST_SKIP() << "the daemons need root";
  test::FtpPeer peer(GetParam());
  ASSERT_TRUE(peer.running()) << peer.error();
  std::vector<std::string> rels;
  for (const char* folder : {"d1", "d2", "d3", "d4"}) {
    for (const char* name : {"x.html", "y.css", "z.js"}) {
      const std::string rel = std::string("tree/") + folder + "/" + name;
      test::write_file_at(peer.pub() / rel, "bytes of " + rel);
      rels.push_back(rel);
    }
  }
  for (const unsigned connections : {2u, 4u}) {
    test::JobHarness jobs;
    Site site = peer.site();
    site.id = "tree-" + std::to_string(connections);
    site.connections = connections;
    jobs.add_site(site, peer.password());
    const uint64_t id =
        jobs.start("download", R"({"siteId":")" + site.id + R"(","rels":["tree"]})");
    auto final_event = jobs.final_json(id);
    ASSERT_TRUE(final_event) << connections;
    EXPECT_EQ((*final_event)["state"], "done") << connections << ": " << final_event->dump();
    for (const std::string& rel : rels)
      EXPECT_EQ(test::file_text(jobs.local.path() / rel), "bytes of " + rel) << connections;
  }
}

INSTANTIATE_TEST_SUITE_P(Real, PipeliningServers,
                         ::testing::Values("pyftpdlib", "vsftpd", "proftpd", "pure-ftpd"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace sk
