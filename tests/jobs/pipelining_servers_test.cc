// Real servers take a transfer command sent together with its PASV, before the data connection
// is made: pyftpdlib, vsftpd, ProFTPD and Pure-FTPd (tests/fixtures/ftp_daemon.h), each on
// 127.0.0.1 and stopped by its pid. A small file (sent before the first reply) and a larger one
// go up and come down whole, and the session still pipelines afterwards (a refusal would have
// turned that off). The daemons need root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "fixtures/ftp_daemon.h"
#include "fixtures/temp_dir.h"
#include "ftp/connect.h"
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

INSTANTIATE_TEST_SUITE_P(Real, PipeliningServers,
                         ::testing::Values("pyftpdlib", "vsftpd", "proftpd", "pure-ftpd"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace sk
