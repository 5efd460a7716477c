// Folder listings against the four real servers: files whose names look like ls options
// ("-a", "-la", "-R") never hide the rest of their folder, hidden files are listed, every line
// each server writes is read, and names keep their leading blanks. Each folder is listed in
// each of the ways a session uses: the first listing by path with its check after a CWD, a
// listing by path once that is learned, and a path with a blank, which is listed after a CWD.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/ftp_daemon.h"
#include "ftp/remote_list.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class ListingServers : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.running()) << peer_.error();
    for (const char* folder : {"first", "second", "with blank"}) {
      const fs::path dir = peer_.pub() / folder;
      fs::create_directories(dir / "sub");
      for (const char* name : {"-a", "-la", "-R", ".htaccess", "index.html", " lead.txt", "  "}) {
        std::ofstream(dir / name) << name;
      }
      const std::string own = std::string(folder) + ".txt";  // so that no two folders agree
      std::ofstream(dir / own) << own;
      fs::permissions(dir, fs::perms::all);  // the daemons' sessions may run as "ftp"
    }
    auto conn = ftp_connect(peer_.site(), peer_.password(), *store_);
    ASSERT_TRUE(conn.ok()) << conn.error();
    conn_ = std::move(conn).value();
  }

  test::FtpPeer peer_{GetParam()};
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  PooledConn conn_;
};

TEST_P(ListingServers, OptionLikeNamesNeverHideTheFolderAndEveryLineIsRead) {
  // Folders first, then by lower-cased bytes: " " < "-" < "." < letters.
  const Lines start{"sub", "  ", " lead.txt", "-a", "-la", "-R", ".htaccess"};
  const struct {
    const char* folder;
    Lines rest;
  } rows[] = {
      {"first", {"first.txt", "index.html"}},            // after a CWD: the base of the check
      {"second", {"index.html", "second.txt"}},          // by path, checked after a CWD
      {"with blank", {"index.html", "with blank.txt"}},  // after a CWD: a blank in the path
      {"first", {"first.txt", "index.html"}},            // by path, once learned
  };
  for (const auto& row : rows) {
    const char* folder = row.folder;
    Lines whole = start;
    whole.insert(whole.end(), row.rest.begin(), row.rest.end());
    SCOPED_TRACE(folder);
    auto listed = list_remote_folder(conn_, std::string("/pub/") + folder);
    ASSERT_TRUE(listed.ok()) << ftp_error_text(listed.error());
    Lines names;
    for (const ListedEntry& e : listed->entries) names.push_back(e.entry.name);
    EXPECT_EQ(names, whole);
    EXPECT_EQ(listed->unread_lines, 0u);
    for (const ListedEntry& e : listed->entries) {
      if (e.entry.isDir) continue;
      EXPECT_EQ(e.entry.size, e.entry.name.size()) << "[" << e.entry.name << "]";
    }
  }
}

// What each server taught its session: pyftpdlib refuses "LIST -a <path>" (it takes "-a /pub/x"
// for one name), the others list the path; ProFTPD alone takes a bare "LIST -a" in a folder
// holding a file "-a" for that file's name.
TEST_P(ListingServers, EachServerIsListedTheWayItAllows) {
  for (const char* folder : {"first", "second", "with blank", "first"}) {
    ASSERT_TRUE(list_remote_folder(conn_, std::string("/pub/") + folder).ok());
  }
  const ListingWay& way = conn_.session->listing_way();
  const bool pyftpdlib = GetParam() == "pyftpdlib";
  EXPECT_EQ(way.by_path, pyftpdlib ? ListingWay::ByPath::Fails : ListingWay::ByPath::Works);
  EXPECT_EQ(way.dash_a_is_a_name, GetParam() == "proftpd");
}

TEST_P(ListingServers, AMissingFolderFailsWithTheServersReply) {
  ASSERT_TRUE(list_remote_folder(conn_, "/pub/first").ok());
  auto missing = list_remote_folder(conn_, "/pub/nope");
  ASSERT_FALSE(missing.ok());
  const std::string text = ftp_error_text(missing.error());
  EXPECT_EQ(text.rfind("Server meldet: 550 ", 0), 0u) << text;
  auto file = list_remote_folder(conn_, "/pub/first/index.html");
  ASSERT_FALSE(file.ok()) << "a file is no folder";
  EXPECT_TRUE(list_remote_folder(conn_, "/pub/second").ok());
}

INSTANTIATE_TEST_SUITE_P(Peers, ListingServers,
                         ::testing::Values("pyftpdlib", "vsftpd", "proftpd", "pure-ftpd"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace sk
