/*
 * Runs collect_remote_tree over a real FTP connection to a server holding two files of five bytes
 * each. The callback decides during the walk whether it goes on: true gathers the whole tree,
 * while false ends it early as a success with what was found so far. A folder that cannot be
 * listed turns the result into an error.
 */
#include "jobs/remote_collect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/ftp_server.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

class CollectRemoteTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    site = server.site();
    for (const char* f : {"a/x.txt", "a/b/y.txt"}) {
      fs::create_directories((server.home() / f).parent_path());
      std::ofstream(server.home() / f) << "12345";
    }
    auto opened = ftp_connect(site, server.options().password, *store);
    ASSERT_TRUE(opened.ok()) << opened.error();
    conn = std::move(opened).value();
  }
  // Members are destroyed in reverse order, so the connection goes before the store and the server
  // it depends on.
  test::FtpServerProcess server;
  std::shared_ptr<CredentialStore> store = make_memory_store();
  Site site;
  PooledConn conn;
};

TEST_F(CollectRemoteTree, GathersTheFilesInWalkOrderWithTheirEntries) {
  auto files = collect_remote_tree(conn, site, "a", [](const std::string&) { return true; });
  ASSERT_TRUE(files.ok()) << ftp_error_text(files.error());
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].rel, "a/x.txt");
  EXPECT_EQ((*files)[0].entry.name, "x.txt");
  EXPECT_EQ((*files)[0].entry.size, 5u);
  // A file directly in the start folder comes before those of its subfolders.
  EXPECT_EQ((*files)[1].rel, "a/b/y.txt");
}

TEST_F(CollectRemoteTree, AStopAtTheFirstFolderGivesAnEmptyListAndNoError) {
  auto files = collect_remote_tree(conn, site, "", [](const std::string&) { return false; });
  ASSERT_TRUE(files.ok());
  EXPECT_TRUE(files->empty());
}

TEST_F(CollectRemoteTree, AFailedWalkGivesTheListingError) {
  auto files = collect_remote_tree(conn, site, "missing", [](const std::string&) { return true; });
  ASSERT_FALSE(files.ok());
  // rfind with position 0 tests for a prefix; the words after the reply code are the server's own.
  EXPECT_EQ(ftp_error_text(files.error()).rfind("Server meldet: 550", 0), 0u)
      << ftp_error_text(files.error());
}

}  // namespace
}  // namespace sk
