// Remote tree walks, folder creation and tree deletion: pyftpdlib for real trees, the fake
// server where the exact commands matter.
#include "ftp/remote_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "ftp/fake_session_test.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::FakeFtpConn;
using test::FakeFtpServer;
using Lines = std::vector<std::string>;

// Walking, creating, deleting and renaming are tested from two sides: the real server shows the
// effect on disk, the fake the exact commands and their order. A walk calls the folder callback
// before it lists that folder, then reports the files in it; a false return ends the walk without
// an error. Paths given to the callbacks are relative to the site's root, while the functions that
// delete, rename or make a single folder take full remote paths.
void Touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// No connection is opened in SetUp. Tests fill the home folder and change `site_` first, and
// Connect and Scan then use the site as it stands.
class RemoteTreeReal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running()) << server_.error();
    site_ = server_.site();
  }
  PooledConn Connect() {
    auto conn = ftp_connect(site_, server_.options().password, *store_);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After
    // a failure the caller gets an empty connection.
    EXPECT_TRUE(conn.ok()) << conn.error();
    return conn.ok() ? std::move(conn).value() : PooledConn{};
  }
  // Walks from `start`; folders in visiting order, files in reporting order.
  Result<WalkReport> Scan(const std::string& start, Lines& folders, Lines& files,
                          std::function<bool(const std::string&)> go_on = nullptr) {
    PooledConn conn = Connect();
    return scan_remote_tree(
        conn, site_, start,
        [&](const std::string& rel) {
          // The folder is noted before `go_on` is asked, so a folder at which the walk was stopped
          // still appears in `folders`, though none of its files do.
          folders.push_back(rel);
          return go_on ? go_on(rel) : true;
        },
        [&](const std::string& rel, const FileEntry&) { files.push_back(rel); });
  }
  test::FtpServerProcess server_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  Site site_;
};

TEST_F(RemoteTreeReal, WalksDepthFirstAndSkipsExcludedNames) {
  const fs::path h = server_.home() / "www";
  // "skip.tmp" occurs both as a file and as a folder, and the one pattern ".tmp" must leave out
  // both. The names .git and node_modules are not in the site's list and are skipped all the same.
  for (const char* f : {"a/x.txt", "a/b/y.txt", "c/z.txt", ".git/config", "node_modules/m.js",
                        "keep.log", "skip.tmp", "c/skip.tmp/inner.txt"}) {
    Touch(h / f);
  }
  // A relative setting, counted from the login folder. The rel "" in the results therefore means
  // www and not the server's home.
  site_.remotePath = "www";
  site_.exclude = {".tmp"};
  Lines folders, files;
  ASSERT_TRUE(Scan("", folders, files).ok());
  // Siblings are visited in the reverse of their listing order; a folder's files come when
  // it is listed.
  EXPECT_EQ(folders, (Lines{"", "c", "a", "a/b"}));
  EXPECT_EQ(files, (Lines{"keep.log", "c/z.txt", "a/x.txt", "a/b/y.txt"}));
}

TEST_F(RemoteTreeReal, StartRelWithSlashesAndAStopFromTheFolderCallback) {
  Touch(server_.home() / "a" / "one.txt");
  Touch(server_.home() / "a" / "sub" / "two.txt");
  Lines folders, files;
  ASSERT_TRUE(Scan("/a/", folders, files).ok());
  // The slashes around the start are gone, and the results are still counted from the site's root:
  // "a/sub", not "sub".
  EXPECT_EQ(folders, (Lines{"a", "a/sub"}));
  EXPECT_EQ(files, (Lines{"a/one.txt", "a/sub/two.txt"}));

  folders.clear();
  files.clear();
  // Stopping at "a/sub" keeps two.txt from being reported, because the callback is asked before
  // the folder is listed. The result is still ok: a stop is not a failure.
  auto stopped = Scan("a", folders, files, [](const std::string& rel) { return rel != "a/sub"; });
  EXPECT_TRUE(stopped.ok());
  EXPECT_EQ(files, (Lines{"a/one.txt"}));
}

TEST_F(RemoteTreeReal, FoldersBelowLevelFortyAreNotListedButNamedAsAGap) {
  fs::path p = server_.home();
  // Makes 42 nested folders, levels 0 to 41, with a file in each. The last one lies a single level
  // below the limit.
  for (int level = 0; level <= 41; ++level) {
    Touch(p / "f.txt");
    p /= "d";
  }
  Lines folders, files;
  auto walked = Scan("", folders, files);
  ASSERT_TRUE(walked.ok()) << walked.error();
  EXPECT_EQ(folders.size(), 41u);  // levels 0 to 40
  EXPECT_EQ(files.size(), 41u);
  // The file at level 40 has forty "d/" in front of its name, hence forty slashes.
  EXPECT_EQ(std::count(files.back().begin(), files.back().end(), '/'), 40);
  ASSERT_EQ(walked->gaps.size(), 1u);
  std::string deep = "d";
  // Adds forty pieces to the first "d", which gives the 41 pieces of the folder that was not read.
  // Leaving it out does not fail the walk; the report names it, so that a caller can tell a
  // partial walk from a full one.
  for (int level = 2; level <= 41; ++level) deep += "/d";
  EXPECT_EQ(walked->gaps[0].rel, deep);
  EXPECT_EQ(walked->gaps[0].text,
            "Ordner zu tief verschachtelt, nicht gelesen: /" + deep + " (mehr als 40 Ebenen)");
}

TEST_F(RemoteTreeReal, LinksBackToTheirFoldersEndTheWalk) {
  const fs::path www = server_.home() / "www";
  Touch(www / "f.txt");
  Touch(www / "sub" / "g.txt");
  fs::create_directory_symlink(".", www / "self");
  fs::create_directory_symlink("..", www / "sub" / "up");
  // The server lists this one's target as a path of its own file system, which names no
  // folder the walk knows: it is entered once, and inside it every link is known again.
  fs::create_directory_symlink(www, www / "loop");
  site_.remotePath = "www";
  Lines folders, files;
  int listed = 0;
  // The limit of 100 folders makes a walk that runs in circles end with a wrong list instead of
  // going on.
  ASSERT_TRUE(Scan("", folders, files, [&](const std::string&) { return ++listed < 100; }).ok());
  EXPECT_EQ(folders, (Lines{"", "sub", "loop", "loop/sub"}));
  EXPECT_EQ(files, (Lines{"f.txt", "sub/g.txt", "loop/f.txt", "loop/sub/g.txt"}));
}

TEST_F(RemoteTreeReal, ListingFailureEndsTheWalk) {
  Lines folders, files;
  auto r = Scan("missing", folders, files);
  ASSERT_FALSE(r.ok());
  // The walk's error is already the finished text, so it is compared without ftp_error_text.
  EXPECT_EQ(r.error().rfind("Server meldet: 550 ", 0), 0u);
}

TEST_F(RemoteTreeReal, DeletingAFolderRemovesALinkInsideButNotItsTarget) {
  const fs::path h = server_.home();
  Touch(h / "target" / "keep.txt");
  Touch(h / "doomed" / "f.txt");
  Touch(h / "doomed" / "sub" / "g.txt");
  fs::create_directory_symlink(h / "target", h / "doomed" / "link");
  PooledConn conn = Connect();
  // The last argument says whether the path is a folder: true empties and removes it, false
  // deletes a single file.
  auto r = delete_remote_tree(conn, "/doomed", true);
  ASSERT_TRUE(r.ok()) << ftp_error_text(r.error());
  EXPECT_FALSE(fs::exists(h / "doomed"));
  EXPECT_TRUE(fs::exists(h / "target" / "keep.txt"));
}

TEST_F(RemoteTreeReal, DeletingAFileAndMakingFolders) {
  Touch(server_.home() / "old.txt");
  PooledConn conn = Connect();
  EXPECT_TRUE(delete_remote_tree(conn, "/old.txt", false).ok());
  EXPECT_FALSE(fs::exists(server_.home() / "old.txt"));
  EXPECT_TRUE(make_remote_dir(conn, "/new").ok());
  EXPECT_TRUE(fs::is_directory(server_.home() / "new"));
  // Making one folder reports that it exists already, whereas make_remote_dirs returns nothing.
  auto again = make_remote_dir(conn, "/new");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(ftp_error_text(again.error()).rfind("Server meldet: 550 ", 0), 0u);

  std::set<std::string> created;
  // The last piece is taken as a file name, so just x and x/y are made. The set receives their
  // full remote paths, without the base /new.
  make_remote_dirs(conn, "/new", "x/y/file.txt", created);
  EXPECT_TRUE(fs::is_directory(server_.home() / "new" / "x" / "y"));
  EXPECT_EQ(created, (std::set<std::string>{"/new/x", "/new/x/y"}));
}

class RemoteTreeFake : public test::FakeSessionTest {};

TEST_F(RemoteTreeFake, MissingParentsAreMadeOncePerJobWhateverTheAnswer) {
  // Every MKD is refused, as by a server on which the folders exist. The paths must still be
  // remembered, or the second call would send the same two commands again.
  fake_.on("MKD", [](FakeFtpConn& c, const std::string&) { c.send("550 Exists\r\n"); });
  std::set<std::string> created;
  make_remote_dirs(conn_, "/html", "a/b/c.txt", created);
  make_remote_dirs(conn_, "/html", "a/b/d.txt", created);
  // The dot pieces are dropped and not resolved, so this becomes a/a/x/e.txt. /html/a is known
  // already, which leaves /html/a/a and /html/a/a/x to make.
  make_remote_dirs(conn_, "/html", "./a/../a/x/e.txt", created);
  // A file directly in the root has no parent to make, so this adds no command.
  make_remote_dirs(conn_, "/html", "top.txt", created);
  EXPECT_EQ(Commands(),
            (Lines{"MKD /html/a", "MKD /html/a/b", "MKD /html/a/a", "MKD /html/a/a/x"}));
}

TEST_F(RemoteTreeFake, FolderDeletionGoesDepthFirstInListingOrderAndDeletesLinks) {
  fake_.set_listing("/d",
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 f\r\n"
                    "drwxr-xr-x 2 u g 0 Jan 5 2023 sub\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 ln -> /elsewhere\r\n");
  fake_.set_listing("/d/sub", "-rw-r--r-- 1 u g 1 Jan 5 2023 g\r\n");
  ASSERT_TRUE(delete_remote_tree(conn_, "/d", true).ok());
  // The entries are worked through in the sorted order, folders first: ln, sub, f. The link leads
  // to a folder and is sorted as one, but it gets DELE and is never listed. The folder sub is
  // emptied before its RMD, and /d itself goes last, since RMD needs an empty folder.
  EXPECT_EQ(Commands(),
            (Lines{"CWD /d", "PASV", "LIST -a", "CWD /d/ln", "DELE /d/ln", "CWD /d/sub", "PASV",
                   "LIST -a", "DELE /d/sub/g", "RMD /d/sub", "DELE /d/f", "RMD /d"}));
}

TEST_F(RemoteTreeFake, NoFolderIsEnteredTwiceThroughLinks) {
  // "self" and "back" lead to the root being walked, and "twin" to sub, which is entered under its
  // own name. "again" and "shared" differ by a trailing slash and must count as the same target.
  fake_.set_listing("/",
                    "drwxr-xr-x 2 u g 0 Jan 5 2023 sub\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 self -> .\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 back -> /\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 again -> /elsewhere/\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 shared -> /elsewhere\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 twin -> sub\r\n"
                    "type=link; no-target\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 f.txt\r\n");
  // Relative targets start from the folder that holds the link: ".." is the root, and "../twin/."
  // leads through another link back to /sub.
  fake_.set_listing("/sub",
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 up -> ..\r\n"
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 deeper -> ../twin/.\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 g.txt\r\n");
  // The server follows the link itself: "again" lists what /elsewhere holds.
  fake_.set_listing("/again",
                    "lrwxrwxrwx 1 u g 1 Jan 5 2023 home -> ../sub/..\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 e.txt\r\n");
  Site site;
  Lines folders, files;
  auto walked = scan_remote_tree(
      conn_, site, "",
      [&](const std::string& rel) {
        folders.push_back(rel);
        return folders.size() < 100;
      },
      [&](const std::string& rel, const FileEntry&) { files.push_back(rel); });
  ASSERT_TRUE(walked.ok()) << walked.error();
  // A plain folder is entered as itself; a link only when it leads somewhere new (once for
  // /elsewhere, under the first of its two names); a link without a target is not entered.
  EXPECT_EQ(folders, (Lines{"", "sub", "again"}));
  EXPECT_EQ(files, (Lines{"f.txt", "sub/g.txt", "again/e.txt"}));
  // The server's side agrees with the callbacks: the links that were passed over were not listed
  // either.
  EXPECT_EQ(ListedFolders(), (Lines{"/", "/sub", "/again"}));
}

TEST_F(RemoteTreeFake, BelowALinkAFolderAlreadyWalkedIsNotEnteredAgain) {
  fake_.set_listing("/sub",
                    "lrwxrwxrwx 1 u g 2 Jan 5 2023 up -> ..\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 g.txt\r\n");
  fake_.set_listing("/sub/up",
                    "drwxr-xr-x 2 u g 0 Jan 5 2023 sub\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 f.txt\r\n");
  // This listing is there so that a walk which did go in would succeed and report
  // sub/up/sub/g.txt. Since "up" stands for "/", the path sub/up/sub has to be recognised as /sub,
  // although its text is new.
  fake_.set_listing("/sub/up/sub", "-rw-r--r-- 1 u g 1 Jan 5 2023 g.txt\r\n");
  Site site;
  Lines folders, files;
  auto walked = scan_remote_tree(
      conn_, site, "sub",
      [&](const std::string& rel) {
        folders.push_back(rel);
        return folders.size() < 100;
      },
      [&](const std::string& rel, const FileEntry&) { files.push_back(rel); });
  ASSERT_TRUE(walked.ok()) << walked.error();
  // "up" leads to the start's parent, new to this walk; its "sub" is the start itself.
  EXPECT_EQ(folders, (Lines{"sub", "sub/up"}));
  EXPECT_EQ(files, (Lines{"sub/g.txt", "sub/up/f.txt"}));
}

TEST_F(RemoteTreeFake, FirstFailureEndsTheDeletion) {
  fake_.set_listing("/d",
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 a\r\n"
                    "-rw-r--r-- 1 u g 1 Jan 5 2023 b\r\n");
  fake_.on("DELE", [](FakeFtpConn& c, const std::string&) { c.send("550 Permission denied\r\n"); });
  auto r = delete_remote_tree(conn_, "/d", true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(ftp_error_text(r.error()), "Server meldet: 550 Permission denied");
  // After the first refusal neither b nor the folder itself is tried, so what has not been deleted
  // by then stays.
  EXPECT_EQ(Commands().back(), "DELE /d/a");
}

TEST_F(RemoteTreeFake, RefusedRenameSourceSendsNoRnto) {
  fake_.on("RNFR", [](FakeFtpConn& c, const std::string&) { c.send("550 No such file\r\n"); });
  auto r = rename_remote(conn_, "/a.txt", "/b.txt");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(ftp_error_text(r.error()), "Server meldet: 550 No such file");
  // RNTO is valid just after an accepted RNFR, so the refusal ends the rename, and its reply is
  // the error the caller sees.
  EXPECT_EQ(Commands(), (Lines{"RNFR /a.txt"}));
}

TEST_F(RemoteTreeReal, RenameMovesTheItem) {
  Touch(server_.home() / "a.txt", "moved");
  PooledConn conn = Connect();
  // The new name is a full remote path as well, not a name relative to the source's folder.
  ASSERT_TRUE(rename_remote(conn, "/a.txt", "/b.txt").ok());
  EXPECT_FALSE(fs::exists(server_.home() / "a.txt"));
  EXPECT_TRUE(fs::exists(server_.home() / "b.txt"));
}

}  // namespace
}  // namespace sk
