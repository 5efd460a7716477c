// copy_items through the dispatcher against pyftpdlib: all four side combinations, the
// " - Kopie" names of a copy into its own folder, the refusal of a copy into itself, and the
// failures of planning, after which nothing is queued.
#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr time_t kLocal = 1600000000;

class Copy : public test::SyncFixture {
 protected:
  // `items` is JSON text and is parsed here so that it goes in as an array, not as a string. The
  // tests use both forms of an item, the object with `rel` and `isDir` and the pair of the two
  // values.
  json copy(const std::string& from, const std::string& items, const std::string& to,
            const std::string& dest) {
    return run_job("copy_items", json{{"siteId", "s1"},
                                      {"from", from},
                                      {"items", json::parse(items)},
                                      {"to", to},
                                      {"dest", dest}}
                                     .dump());
  }
  // Any word but "remote" means the local side here, the same rule that the commands follow.
  fs::path on(const std::string& side, const std::string& rel) const {
    return side == "remote" ? remote(rel) : local(rel);
  }
  void file_on(const std::string& side, const std::string& rel, const std::string& content) {
    put(on(side, rel), content, test::kRemoteDay);
  }
  std::string text_on(const std::string& side, const std::string& rel) const {
    auto text = read_file(on(side, rel));
    return text ? *text : "<missing>";
  }
};

TEST_F(Copy, AFolderGoesToEitherSideUnderItsOwnName) {
  struct Case {
    const char* from;
    const char* to;
    const char* label;
  };
  const Case cases[] = {
      {"local", "remote", "Hochladen: docs"},
      {"remote", "local", "Herunterladen: docs"},
      {"local", "local", "Kopieren: docs"},
      {"remote", "remote", "Kopieren: docs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    // The four cases share one fixture, so the results of the previous one are cleared on both
    // sides; otherwise its files could satisfy the checks of the next.
    fs::remove_all(local_root() / "out");
    fs::remove_all(remote("out"));
    file_on(c.from, "docs/a.txt", "A");
    file_on(c.from, "docs/sub/b.txt", "B");
    fs::create_directories(on(c.from, "docs/empty"));
    fs::create_directories(on(c.to, "out"));
    const json end = copy(c.from, R"([{"rel":"docs","isDir":true}])", c.to, "out");
    EXPECT_EQ(end["label"], c.label);
    EXPECT_EQ(end["state"], "done") << end.dump();
    // The total counts files: a.txt and sub/b.txt. The folders docs, sub and empty add nothing to
    // it.
    EXPECT_EQ(end["total"], 2);
    EXPECT_EQ(text_on(c.to, "out/docs/a.txt"), "A");
    EXPECT_EQ(text_on(c.to, "out/docs/sub/b.txt"), "B");
    EXPECT_FALSE(fs::exists(on(c.to, "out/docs/empty")));  // folders come only with files
  }
}

TEST_F(Copy, ACopyIntoItsOwnFolderTakesTheNextFreeName) {
  for (const std::string side : {"local", "remote"}) {
    SCOPED_TRACE(side);
    file_on(side, "a.txt", "A");
    // The first copy finds "a - Kopie.txt" free, and the second finds it taken and moves on to
    // "(2)". The second call writes the same item and folder with slashes, which must still be
    // seen as a copy into its own folder.
    EXPECT_EQ(copy(side, R"([["a.txt",false]])", side, "")["state"], "done");
    EXPECT_EQ(copy(side, R"([["/a.txt",false]])", side, "/")["state"], "done");
    EXPECT_EQ(text_on(side, "a - Kopie.txt"), "A");
    EXPECT_EQ(text_on(side, "a - Kopie (2).txt"), "A");
  }
}

TEST_F(Copy, ItemsCopiedTogetherEachTakeANameNotGivenBefore) {
  local_file("a.txt", "first", kLocal);
  local_file("a - Kopie.txt", "second", kLocal);
  // The first item would become "a - Kopie.txt", but the second item's source holds that name, so
  // it gets "(2)". The second item adds the suffix to its own name, and "a - Kopie - Kopie.txt" is
  // free.
  const json end = copy("local", R"([["a.txt",false],["a - Kopie.txt",false]])", "local", "");
  EXPECT_EQ(end["label"], "Kopieren: 2 Elemente");
  EXPECT_EQ(text_on("local", "a - Kopie (2).txt"), "first");
  EXPECT_EQ(text_on("local", "a - Kopie - Kopie.txt"), "second");
}

TEST_F(Copy, TwoItemsWithOneTargetAreCopiedOnce) {
  local_file("x/same.txt", "from x", kLocal);
  local_file("y/same.txt", "from y", kLocal);
  fs::create_directories(local("sub"));
  // Both items lead to sub/same.txt. The first in the list wins and the second is dropped, so the
  // total is 1.
  const json end =
      copy("local", R"([["x/same.txt",false],["y/same.txt",false]])", "local", "/sub/");
  EXPECT_EQ(end["total"], 1);
  EXPECT_EQ(text_on("local", "sub/same.txt"), "from x");
}

TEST_F(Copy, AFolderIntoItselfIsRefusedAndNothingIsQueued) {
  local_file("a.txt", "A", kLocal);
  local_file("docs/x.txt", "X", kLocal);
  fs::create_directories(local("docs/old"));
  // The harmless a.txt comes before the refused folder on purpose: that it is not copied shows
  // that planning covers the whole list before the first file moves.
  const json end = copy("local", R"([["a.txt",false],["docs",true]])", "local", "docs/old");
  EXPECT_EQ(end["state"], "error");
  EXPECT_EQ(end["total"], 0);
  EXPECT_EQ(end["errors"], json::array({"«docs» kann nicht in sich selbst kopiert werden"}));
  EXPECT_FALSE(fs::exists(local("docs/old/a.txt")));
  // A folder whose name merely begins with the item's is another folder.
  fs::create_directories(local("docs2"));
  EXPECT_EQ(copy("local", R"([["docs",true]])", "local", "docs2")["state"], "done");
  EXPECT_EQ(text_on("local", "docs2/docs/x.txt"), "X");
}

TEST_F(Copy, TheSiteRootIsNeverCopiedOnItsOwnSide) {
  local_file("a.txt", "A", kLocal);
  for (const char* rel : {"", "/"}) {
    // Built with json::array because nlohmann json would read a braced pair that begins with a
    // string as an object with one key.
    const json end = copy("local", json::array({json::array({rel, true})}).dump(), "local", "");
    EXPECT_EQ(end["errors"], json::array({"«» kann nicht in sich selbst kopiert werden"}));
  }
  EXPECT_EQ(fs::directory_iterator(local_root())->path().filename(), "a.txt");
}

TEST_F(Copy, ADestinationThatCannotBeListedEndsTheJobWithItsText) {
  local_file("a.txt", "A", kLocal);
  // The command itself is accepted. The server's refusal turns up in the job's `errors`, and so
  // without the "error: " that a refused command puts in front.
  const json end = copy("local", R"([["a.txt",false]])", "remote", "missing");
  EXPECT_EQ(end["state"], "error");
  EXPECT_EQ(end["total"], 0);
  ASSERT_EQ(end["errors"].size(), 1u);
  EXPECT_EQ(end["errors"][0].get<std::string>().rfind("Server meldet: 550 ", 0), 0u) << end.dump();
}

TEST_F(Copy, AnEmptyFolderIsCreatedAndTheJobEndsDoneWithNothingQueued) {
  fs::create_directories(remote("empty"));
  // The item's own folder is made even when it holds no file, while an empty folder further down,
  // like docs/empty in the first test, is not.
  const json end = copy("remote", R"([["empty",true]])", "remote", "");
  EXPECT_EQ(end["state"], "done");
  EXPECT_EQ(end["total"], 0);
  EXPECT_TRUE(fs::is_directory(remote("empty - Kopie")));
}

TEST_F(Copy, ADownloadedCopyIsRememberedWithoutAServerTime) {
  remote_file("a/x.txt", "X");
  fs::create_directories(local("a"));
  EXPECT_EQ(copy("remote", R"([["a/x.txt",false]])", "local", "a")["state"], "done");
  EXPECT_EQ(text_on("local", "a/x.txt"), "X");
  // The path is the same on both sides, so the download leaves a record. Its null `rm` is what a
  // later comparison fills in with the listed time.
  EXPECT_TRUE(history()["a/x.txt"]["rm"].is_null()) << history().dump();
}

TEST_F(Copy, OnlyTheExactWordRemoteNamesTheServer) {
  local_file("a.txt", "A", kLocal);
  // Both words fall back to the local side, so this is a copy into its own folder, with the label
  // and the suffix of one.
  const json end = copy("REMOTE", R"([["a.txt",false]])", "Local", "");
  EXPECT_EQ(end["label"], "Kopieren: a.txt");
  EXPECT_EQ(text_on("local", "a - Kopie.txt"), "A");
}

TEST_F(Copy, AnItemWithoutItsFlagIsAnArgumentError) {
  EXPECT_EQ(call("copy_items",
                 R"({"siteId":"s1","from":"local","items":[{"rel":"a"}],"to":"local","dest":""})"),
            "error: invalid args `items` for command `copy_items`: missing field `isDir`");
  EXPECT_EQ(
      call("copy_items", R"({"siteId":"x","from":"local","items":[],"to":"local","dest":""})"),
      "error: Site nicht gefunden");
}

}  // namespace
}  // namespace sk
