/*
 * Calls the commands for a site's local folder by name through the harness, then compares the JSON
 * answer or error text with what is on disk. The fixture saves a site "s1" that points at a
 * temporary folder; one group of helpers prepares and reads files there, another builds the
 * arguments with paths relative to it. Effects outside the folder land in test doubles: deleted
 * items in the trash of a desktop sandbox, requests to open a folder at a fake file manager bus.
 */
#include "app/local_commands.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <fstream>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/file_write.h"
#include "core/json_writer.h"
#include "fixtures/command_harness.h"
#include "local/test_desktop_sandbox.h"
#include "local/test_file_manager_bus.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Members are built in the order of their declaration, so sandbox, folder and harness are all
// there when the constructor body saves "s1". They go in reverse order, so the harness ends while
// the folder still exists.
class LocalCommands : public ::testing::Test {
 protected:
  LocalCommands() : sandbox(test::test_desktop_sandbox()) {
    add_site("s1", folder.path().string());
  }
  // A finished task may still hold its closure (and with it the task pool) for a moment.
  void TearDown() override { h.app().tasks->wait_idle(); }
  // The site is saved through the site_save command, not pushed into the state. A local path that
  // is not absolute is accepted here, which the test for refused folders relies on.
  void add_site(const std::string& id, const std::string& local_path) {
    JsonWriter w;
    w.begin_object().key("site").begin_object();
    w.member("id", id).member("name", id).member("localPath", local_path);
    w.end_object().end_object();
    auto r = h.call("site_save", w.text());
    ASSERT_TRUE(r.ok()) << r.error();
  }
  std::string at(const std::string& rel) { return (folder.path() / rel).string(); }
  // Missing parent folders are created and an existing file is overwritten, so the same helper
  // also plays the other program that changes a file behind the editor's back.
  void file(const std::string& rel, const std::string& content = "x") {
    fs::create_directories(fs::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << content;
  }
  std::string text(const std::string& rel) { return read_file(at(rel)).value(); }
  // The answer of a command that must succeed, as compact JSON text.
  std::string ok(const std::string& command, const std::string& args) {
    return h.ok(command, args);
  }
  std::string err(const std::string& command, const std::string& args) {
    return h.err(command, args);
  }
  // Commands answer a path as a JSON string, so the expected path needs the same quotes and
  // escapes, for instance a doubled backslash.
  static std::string quoted(const std::string& s) { return json_string(s); }
  // Arguments for the site "s1": `members` with its "siteId".
  static std::string in_s1(const nlohmann::json& members) { return test::site_args("s1", members); }
  static std::string rel(const std::string& path) { return in_s1({{"rel", path}}); }
  static std::string rels(const std::vector<std::string>& paths) {
    return in_s1({{"rels", paths}});
  }
  static std::string rename(const std::string& from, const std::string& to) {
    return in_s1({{"from", from}, {"to", to}});
  }
  // A save of `path` with `content` that expects the file to be as `stamp` says (null: as it is).
  static std::string save(const std::string& path, const std::string& content,
                          const nlohmann::json& stamp) {
    return in_s1({{"rel", path}, {"content", content}, {"expect", stamp}});
  }

  const test::DesktopSandbox& sandbox;
  test::TempDir folder;
  test::CommandHarness h;
};

TEST_F(LocalCommands, LocalListAnswersTheEntriesAsCompactJson) {
  file("a.txt", "hello");
  fs::create_directory(at("img"));
  // The times are set last, because writing a file or adding an entry to a folder would change
  // them again. A fixed value lets the whole answer be compared as one text.
  struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimes(at("a.txt").c_str(), times), 0);
  ASSERT_EQ(::utimes(at("img").c_str(), times), 0);
  // The folder comes before the file although "a.txt" sorts before "img", and its size is given as
  // 0 whatever the file system reports.
  EXPECT_EQ(ok("local_list", rel("")),
            R"([{"name":"img","isDir":true,"size":0,"mtime":1700000000,"link":false},)"
            R"({"name":"a.txt","isDir":false,"size":5,"mtime":1700000000,"link":false}])");
  EXPECT_EQ(ok("local_list", rel("img")), "[]");
  EXPECT_EQ(err("local_list", rel("nope")),
            at("nope") + ": No such file or directory (os error 2)");
}

TEST_F(LocalCommands, EveryCommandRefusesAnUnknownSiteAndAFolderThatIsNotAbsolute) {
  add_site("rel", "demo");
  // Every command gets its usual arguments, so the error can only come from the site lookup or the
  // folder check. open_folder needs nothing but the site; its "x" is a filler. A new command that
  // takes a siteId belongs in this table.
  const std::pair<const char*, nlohmann::json> commands[] = {
      {"local_list", {{"rel", ""}}},
      {"local_delete", {{"rels", {"a"}}}},
      {"local_rename", {{"from", "a"}, {"to", "b"}}},
      {"local_mkdir", {{"rel", "a"}}},
      {"local_path", {{"rel", "a"}}},
      {"reveal_path", {{"rel", "a"}}},
      {"open_folder", {{"x", 0}}},
      {"file_read", {{"rel", "a"}}},
      {"file_write", {{"rel", "a"}, {"content", "x"}}},
  };
  for (const auto& [command, members] : commands) {
    EXPECT_EQ(err(command, test::site_args("nope", members)), "Site nicht gefunden") << command;
    EXPECT_EQ(err(command, test::site_args("rel", members)), "Ordner nicht gefunden: demo")
        << command;
  }
}

TEST_F(LocalCommands, ANulInAPathIsAnInvalidArgument) {
  EXPECT_EQ(err("local_mkdir", R"({"siteId":"s1","rel":"a\u0000b"})"),
            "Invalid argument (os error 22)");
  EXPECT_EQ(err("local_delete", R"({"siteId":"s1","rels":["a\u0000"]})"),
            "Invalid argument (os error 22)");
}

TEST_F(LocalCommands, LocalDeleteMovesTheItemsToTheTrash) {
  file("a.txt", "A");
  file("img/logo.png");
  EXPECT_EQ(ok("local_delete", rels({"a.txt", "img/logo.png"})), "null");
  EXPECT_FALSE(fs::exists(at("a.txt")));
  EXPECT_FALSE(fs::exists(at("img/logo.png")));
  EXPECT_EQ(read_file(sandbox.trash() / "files/a.txt").value(), "A");
  // The trash keeps the item under its bare name, logo.png without "img". The Path line of the
  // info file holds the full original path, which is what a restore needs.
  auto info = read_file(sandbox.trash() / "info/logo.png.trashinfo");
  ASSERT_TRUE(info.ok());
  EXPECT_NE(info->find("\nPath=" + at("img/logo.png") + "\n"), std::string::npos) << *info;
}

TEST_F(LocalCommands, LocalDeleteNeverDeletesTheSiteFolderItself) {
  file("a.txt");
  // Each list has an entry that comes down to the site folder: empty, "/", "." and also "..",
  // since ".." cannot climb above the root. Where a.txt comes first, the whole call must still be
  // refused, which the check on a.txt below confirms.
  const std::vector<std::string> whole_site[] = {{"a.txt", "/"}, {"."},  {".."},
                                                 {""},           {"./"}, {"a.txt", "../.."}};
  for (const auto& paths : whole_site) {
    EXPECT_EQ(err("local_delete", rels(paths)), "Der Site-Ordner selbst kann nicht gelöscht werden")
        << nlohmann::json(paths).dump();
  }
  EXPECT_TRUE(fs::exists(at("a.txt")));
  EXPECT_TRUE(fs::exists(folder.path()));
}

TEST_F(LocalCommands, LocalDeleteOfAMissingItemMovesNoneOfTheOthers) {
  file("a.txt");
  // The missing item comes last on purpose: a.txt would already be gone if items were moved one by
  // one until the first failure.
  auto e = err("local_delete", rels({"a.txt", "gone.txt"}));
  EXPECT_EQ(e, "Failed to move \"" + at("gone.txt") +
                   "\" to the trash: No such file or directory (os error 2)");
  EXPECT_TRUE(fs::exists(at("a.txt")));
  // An empty list is a success that does nothing, while a list left out altogether is an argument
  // error.
  EXPECT_EQ(ok("local_delete", rels({})), "null");
  EXPECT_EQ(err("local_delete", test::site_args("s1")),
            "invalid args `rels` for command `local_delete`: command local_delete missing "
            "required key rels");
}

TEST_F(LocalCommands, LocalRenameMovesButNeverReplaces) {
  file("a.txt", "A");
  file("sub/b.txt", "B");
  EXPECT_EQ(err("local_rename", rename("a.txt", "sub/b.txt")), "«sub/b.txt» existiert bereits");
  // A backslash is part of a name: "sub\b.txt" is a new name in the site folder itself.
  file("c.txt", "C");
  EXPECT_EQ(ok("local_rename", rename("c.txt", "sub\\b.txt")), "null");
  EXPECT_EQ(text("sub\\b.txt"), "C");
  EXPECT_EQ(ok("local_rename", rename("a.txt", "sub/a.txt")), "null");
  EXPECT_EQ(text("sub/a.txt"), "A");
  // The folder "x" does not exist and a rename does not create it, unlike file_write, which
  // creates the parents of its target.
  EXPECT_EQ(err("local_rename", rename("sub/a.txt", "x/a.txt")),
            "No such file or directory (os error 2)");
}

// Exactly one level is created: an existing folder is an error and not a silent success, and a
// missing parent is not filled in.
TEST_F(LocalCommands, LocalMkdirCreatesOneFolder) {
  EXPECT_EQ(ok("local_mkdir", rel("new")), "null");
  EXPECT_TRUE(fs::is_directory(at("new")));
  EXPECT_EQ(err("local_mkdir", rel("new")), "File exists (os error 17)");
  EXPECT_EQ(err("local_mkdir", rel("a/b")), "No such file or directory (os error 2)");
}

TEST_F(LocalCommands, LocalPathAndRevealPathAnswerPathsInsideTheSite) {
  file("a/page.html");
  EXPECT_EQ(ok("local_path", rel("css/site.css")), quoted(at("css/site.css")));
  // ".." at the root stays at the root, so "../../css/site.css" names the same file as
  // "css/site.css". Neither exists: local_path works out a path without asking for the file.
  EXPECT_EQ(ok("local_path", rel("../../css/site.css")), quoted(at("css/site.css")));
  EXPECT_EQ(ok("local_path", rel("C:\\css\\site.css")), quoted(at("C:\\css\\site.css")));
  // reveal_path climbs to the nearest thing that exists. "a/b/c.txt" has no "a/b", so the answer
  // is "a"; for "x/y" nothing is left but the site folder.
  EXPECT_EQ(ok("reveal_path", rel("a/b/c.txt")), quoted(at("a")));
  EXPECT_EQ(ok("reveal_path", rel("a/page.html/")), quoted(at("a/page.html")));
  EXPECT_EQ(ok("reveal_path", rel("x/y")), quoted(folder.path().string()));
}

TEST_F(LocalCommands, OpenFolderAsksTheFileManagerForAnExistingFolderOnly) {
  file("a.txt");
  add_site("file", at("a.txt"));
  EXPECT_EQ(err("open_folder", test::site_args("file")), "Ordner nicht gefunden: " + at("a.txt"));
  ASSERT_TRUE(sandbox.has_bus());
  // The fake has to be ready before the call that should succeed, as it records the request. Its
  // list holds exactly one entry, for the site folder.
  test::FakeFileManagerBus bus;
  ASSERT_TRUE(bus.ready());
  EXPECT_EQ(ok("open_folder", test::site_args("s1")), "null");
  EXPECT_EQ(bus.calls(), std::vector<std::string>{"ShowFolders file://" + folder.path().string()});
}

TEST_F(LocalCommands, FileReadAndWriteKeepTheBytesExactly) {
  // A byte order mark, umlauts and a CRLF line end: each would change if the text were trimmed,
  // recoded or had its line ends converted on the way.
  const std::string content = "\xef\xbb\xbf<p>Grüße</p>\r\n";
  EXPECT_EQ(ok("file_write", in_s1({{"rel", "new/deep/page.html"}, {"content", content}})), "null");
  EXPECT_EQ(text("new/deep/page.html"), content);
  EXPECT_EQ(ok("file_read", rel("../new/deep/page.html")), quoted(content));
  // FC and DF are not valid UTF-8 here. Such a file is refused on reading, because a save from the
  // editor could not give back its original bytes.
  file("latin1.txt", "Gr\xfc\xdf");
  EXPECT_EQ(err("file_read", rel("latin1.txt")),
            "Datei ist nicht UTF-8-kodiert und kann nicht bearbeitet werden");
  EXPECT_EQ(err("file_read", rel("new")), "Is a directory (os error 21)");
}

// The stamp a read hands out lets the next save through, and the save hands out the next one.
TEST_F(LocalCommands, ASaveWithTheStampOfItsReadWritesAndAnswersTheNewStamp) {
  file("page.html", "alt");
  // With "withStamp" the answer is an object holding text and stamp; without it, file_read answers
  // the bare text.
  auto read =
      nlohmann::json::parse(ok("file_read", in_s1({{"rel", "page.html"}, {"withStamp", true}})));
  ASSERT_EQ(read["text"], "alt");
  auto saved = nlohmann::json::parse(ok("file_write", save("page.html", "neu", read["stamp"])));
  ASSERT_EQ(saved["written"], true);
  EXPECT_EQ(text("page.html"), "neu");
  // This save uses the stamp from the previous save, not from the read. It passes only if that
  // stamp describes the file as the save left it.
  auto again = nlohmann::json::parse(ok("file_write", save("page.html", "neu", saved["stamp"])));
  EXPECT_EQ(again["written"], true);
}

// Another program wrote, replaced or removed the file after the read: the save writes nothing
// and says so, until it is told to write whatever is there (expect null).
TEST_F(LocalCommands, ASaveAfterAnOutsideChangeWritesNothingUntilToldTo) {
  // "xyz" has the three bytes of "abc", so only the time tells them apart. It is set to a fixed
  // old value because two writes in quick succession could end up with the same time.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"longer text", [&] { file("page.html", "other program"); }},
      {"same size, new time",
       [&] {
         file("page.html", "xyz");
         struct timeval times[2] = {{1000, 0}, {1000, 0}};
         ::utimes(at("page.html").c_str(), times);
       }},
      {"removed", [&] { fs::remove(at("page.html")); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Each round starts from "abc" again, since the round before ended with "mine" on disk.
    file("page.html", "abc");
    auto read =
        nlohmann::json::parse(ok("file_read", in_s1({{"rel", "page.html"}, {"withStamp", true}})));
    change();
    // The state after the outside change is recorded here and compared after the refused save. For
    // the removed file that means it must not come back.
    const bool existed = fs::exists(at("page.html"));
    const std::string before = existed ? text("page.html") : "";
    EXPECT_EQ(ok("file_write", save("page.html", "mine", read["stamp"])), R"({"written":false})");
    EXPECT_EQ(fs::exists(at("page.html")), existed);
    if (existed) {
      EXPECT_EQ(text("page.html"), before);
    }
    // A null stamp skips the comparison, so the write goes through in all three cases, the removed
    // file included.
    auto forced = nlohmann::json::parse(ok("file_write", save("page.html", "mine", nullptr)));
    EXPECT_EQ(forced["written"], true);
    EXPECT_EQ(text("page.html"), "mine");
  }
}

}  // namespace
}  // namespace sk
