/*
 * Walks a folder tree on a real FTP server through collect_remote_tree and checks the three ways a
 * walk can end: with a full list, stopped by its callback, or with the server's error. The fixture
 * puts two small files on the server and stores the password under the site's id, which the walk
 * needs in order to log in.
 */
#include "sync/remote_collect.h"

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
    // The id must be set before the password is stored, because it is the key in the credential
    // store.
    site.id = "collect";
    ASSERT_TRUE(store_password(*store, site.id, server.options().password).ok());
  }
  Result<RemoteFiles> Collect(const std::string& rel, const RemoteFolderCallback& go_on) {
    return collect_remote_tree(pools, *store, site, rel, go_on);
  }
  test::FtpServerProcess server;
  std::shared_ptr<CredentialStore> store = make_memory_store();
  FtpPools pools;
  Site site;
};

TEST_F(CollectRemoteTree, GathersTheFilesInByteOrderWithTheirEntries) {
  auto found = Collect("a", [](const std::string&) { return true; });
  ASSERT_TRUE(found.ok()) << found.error();
  const std::vector<ScanEntry>& files = found->files;
  ASSERT_EQ(files.size(), 2u);
  // Paths count from the site root even though the walk started at "a". "a/b/y.txt" comes first
  // because "b" sorts before "x".
  EXPECT_EQ(files[0].rel, "a/b/y.txt");
  EXPECT_EQ(files[1].rel, "a/x.txt");
  EXPECT_EQ(files[1].entry.name, "x.txt");
  EXPECT_EQ(files[1].entry.size, 5u);
  EXPECT_TRUE(found->gaps.empty());
}

TEST_F(CollectRemoteTree, AStopAtTheFirstFolderGivesAnEmptyListAndNoError) {
  auto found = Collect("", [](const std::string&) { return false; });
  // A stopped walk looks like an empty folder from its result alone, so a caller that stops it has
  // to remember that itself.
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found->files.empty());
}

TEST_F(CollectRemoteTree, AFailedWalkGivesTheListingError) {
  auto found = Collect("missing", [](const std::string&) { return true; });
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().rfind("Server meldet: 550", 0), 0u) << found.error();
}

}  // namespace
}  // namespace sk
