// remote_list, remote_delete, remote_mkdir and remote_rename through the dispatcher, against
// pyftpdlib (and the fake server for a listed link).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/remote_commands.h"
#include "core/file_write.h"
#include "core/json_writer.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server.h"
#include "fixtures/ftp_server_fake.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// The listing test expects this same second as the literal 1672876800, so the two must change
// together.
constexpr time_t kJan5th2023 = 1672876800;  // 2023-01-05 00:00 UTC

// Folds success and failure into one string, so a test can compare either with a single check. A
// failure starts with "error: ", and tests match only that start where the server's own wording
// follows.
std::string Answer(const Result<std::string>& r) {
  return r.ok() ? *r : "error: " + r.error();
}

// Each test gets its own server and harness. SetUp stores site "s1" through site_save itself, with
// "www" as its remote root, so a command's "a.txt" is the file home/www/a.txt on disk.
class RemoteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    fs::create_directories(server.home() / "www");
    Site site = server.site();
    JsonWriter w;
    w.begin_object().key("site").begin_object();
    w.member("id", "s1").member("name", "Kunde").member("host", site.host);
    w.member("port", uint64_t{site.port}).member("user", site.user);
    w.member("remotePath", "www").member("passive", true);
    w.end_object().member("password", server.options().password).end_object();
    // A saved site is answered as a JSON object, so a leading "{" tells success from the "error: "
    // text.
    ASSERT_EQ(Answer(h.call("site_save", w.text())).rfind("{", 0), 0u);
  }
  // Runs before the members are destroyed, so background tasks end while the server and the app
  // still exist.
  void TearDown() override { h.app().tasks->wait_idle(); }

  // Pass a relative path: with std::filesystem a leading "/" would replace the root instead of
  // extending it. An empty one names the root itself.
  fs::path remote(const std::string& rel) const { return server.home() / "www" / rel; }
  // Creates missing parent folders too. The stream is a temporary, so the content is flushed and
  // closed before any command runs.
  void remote_file(const std::string& rel, const std::string& content = "x") {
    fs::create_directories(remote(rel).parent_path());
    std::ofstream(remote(rel), std::ios::binary) << content;
  }
  // Call this after the last write, since writing a file, or adding an entry to a folder, sets a
  // new time.
  void age(const std::string& rel) {
    struct timeval times[2] = {{kJan5th2023, 0}, {kJan5th2023, 0}};
    ASSERT_EQ(::utimes(remote(rel).c_str(), times), 0);
  }
  std::string call(const std::string& command, const std::string& args) {
    return Answer(h.call(command, args));
  }
  // Arguments for the site "s1".
  static std::string rel(const std::string& path) { return test::site_args("s1", {{"rel", path}}); }
  static std::string item(const std::string& path, bool is_dir) {
    return test::site_args("s1", {{"rel", path}, {"isDir", is_dir}});
  }
  static std::string rename(const std::string& from, const std::string& to) {
    return test::site_args("s1", {{"from", from}, {"to", to}});
  }
  fs::path history() const { return h.data_dir() / "sync" / "s1.json"; }
  void write_history(const std::string& text) {
    fs::create_directories(history().parent_path());
    std::ofstream(history(), std::ios::binary) << text;
  }

  // Declared before the harness and so destroyed after it: the app never outlives the server it
  // talks to.
  test::FtpServerProcess server;
  test::CommandHarness h;
};

TEST_F(RemoteCommands, RemoteListAnswersTheFolderBelowTheRemoteRoot) {
  remote_file("b.txt", "hello");
  fs::create_directory(remote("img"));
  age("b.txt");
  age("img");
  // A folder's size depends on the file system, so the expected value is read from disk.
  struct stat img;
  ASSERT_EQ(::stat(remote("img").c_str(), &img), 0);
  // The folder comes first although "b.txt" sorts before "img".
  EXPECT_EQ(call("remote_list", rel("")),
            R"([{"name":"img","isDir":true,"size":)" + std::to_string(img.st_size) +
                R"(,"mtime":1672876800,"link":false},)"
                R"({"name":"b.txt","isDir":false,"size":5,"mtime":1672876800,"link":false}])");
  // Slashes around the path are accepted, and an empty folder is an empty array, not an error.
  EXPECT_EQ(call("remote_list", rel("/img/")), "[]");
}

TEST_F(RemoteCommands, AMissingFolderOrSiteEndsTheCommandWithItsText) {
  EXPECT_EQ(call("remote_list", rel("nope")).rfind("error: Server meldet: 550 ", 0), 0u);
  for (const char* command : {"remote_list", "remote_mkdir"})
    EXPECT_EQ(call(command, test::site_args("other", {{"rel", "a"}})),
              "error: Site nicht gefunden");
  EXPECT_EQ(call("remote_delete", rel("a")),
            "error: invalid args `isDir` for command `remote_delete`: command remote_delete "
            "missing required key isDir");
}

// The folder holds a subfolder with a file of its own, so one level of deleting would not be
// enough.
TEST_F(RemoteCommands, RemoteDeleteRemovesAFileOrAWholeFolder) {
  remote_file("a.txt");
  remote_file("img/icons/logo.png");
  remote_file("img/b.png");
  EXPECT_EQ(call("remote_delete", item("a.txt", false)), "null");
  EXPECT_EQ(call("remote_delete", item("img", true)), "null");
  EXPECT_FALSE(fs::exists(remote("a.txt")));
  EXPECT_FALSE(fs::exists(remote("img")));
  EXPECT_TRUE(fs::exists(remote("")));
}

TEST_F(RemoteCommands, RemoteDeletePrunesTheSyncHistoryOfWhatItDeleted) {
  remote_file("img/a.png");
  // "img2/b.png" shares the letters "img" but lies outside the folder, so pruning has to match
  // whole path parts. The rewritten history also turns the array entries into objects.
  write_history(R"({"img":[1,1,1,1],"img/a.png":[1,1,1,1],"img2/b.png":[1,1,1,1]})");
  EXPECT_EQ(call("remote_delete", item("/img/", true)), "null");
  EXPECT_EQ(read_file(history()).value(), R"({"img2/b.png":{"lm":1,"ls":1,"rm":1,"rs":1}})");
}

TEST_F(RemoteCommands, AFailedRemoteDeleteLeavesTheHistoryAlone) {
  // A rewrite would turn this array into an object, as the pruning test shows, so equal bytes mean
  // the file was not saved again.
  const std::string before = R"({"gone.txt":[1,1,1,1]})";
  write_history(before);
  EXPECT_EQ(call("remote_delete", item("gone.txt", false)).rfind("error: Server meldet: 550 ", 0),
            0u);
  EXPECT_EQ(read_file(history()).value(), before);
}

TEST_F(RemoteCommands, RemoteDeleteNeverDeletesTheRemoteRoot) {
  remote_file("keep.txt");
  // Each spelling comes down to the site folder itself; "a/..", for example, enters "a" and leaves
  // it again.
  for (const char* path : {"", "/", ".", "\\", "a/..", "./"}) {
    EXPECT_EQ(call("remote_delete", item(path, true)),
              "error: Der Site-Ordner selbst kann nicht gelöscht werden")
        << path;
  }
  EXPECT_TRUE(fs::exists(remote("keep.txt")));
}

TEST_F(RemoteCommands, RemoteMkdirCreatesExactlyOneFolder) {
  EXPECT_EQ(call("remote_mkdir", rel("new")), "null");
  EXPECT_TRUE(fs::is_directory(remote("new")));
  // The parent "x" does not exist, and the command must fail rather than create it on the way.
  EXPECT_EQ(call("remote_mkdir", rel("x/y")).rfind("error: Server meldet: 550 ", 0), 0u);
  EXPECT_FALSE(fs::exists(remote("x")));
}

TEST_F(RemoteCommands, RemoteRenameMovesAnItemAndLeavesTheHistory) {
  remote_file("a.txt", "A");
  fs::create_directory(remote("sub"));
  // The entry keeps its old key after the move: nothing is carried over to "sub/b.txt".
  write_history(R"({"a.txt":[1,1,1,1]})");
  EXPECT_EQ(call("remote_rename", rename("a.txt", "sub/b.txt")), "null");
  EXPECT_EQ(read_file(remote("sub/b.txt")).value(), "A");
  EXPECT_EQ(read_file(history()).value(), R"({"a.txt":[1,1,1,1]})");
  EXPECT_EQ(call("remote_rename", rename("gone", "x")).rfind("error: Server meldet: 550 ", 0), 0u);
}

TEST(RemoteDeleteOfALink, RemovesTheLinkWithDeleAndNeverEntersIt) {
  test::FakeFtpServer fake;
  // The leading "l" marks a link in a Unix listing. The command below still says isDir true, so
  // the listing has to decide how the item is deleted.
  fake.set_listing("/", "lrwxrwxrwx 1 u g 7 Jan 5 2023 web -> public\r\n");
  test::CommandHarness h;
  JsonWriter w;
  w.begin_object().key("site").begin_object();
  w.member("id", "s9").member("host", "127.0.0.1").member("port", uint64_t{fake.port()});
  w.member("user", "u").member("passive", true).end_object().end_object();
  ASSERT_TRUE(h.call("site_save", w.text()).ok());
  EXPECT_EQ(Answer(h.call("remote_delete", R"({"siteId":"s9","rel":"web","isDir":true})")), "null");
  h.app().tasks->wait_idle();
  auto lines = fake.transcript();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DELE /web"), lines.end());
  // RMD is the command for folders; a single one would mean the link was handled as a folder.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("RMD", 0) == 0; }),
            0);
}

}  // namespace
}  // namespace sk
