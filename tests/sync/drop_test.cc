// drop_paths through the dispatcher: dropped files and folders from outside the site copied
// into the site folder or uploaded to pyftpdlib, the refusal of a path inside the site
// folder (also through a link or ".."), and the walk of dropped folders.
#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class Drop : public test::SyncFixture {
 protected:
  fs::path outside(const std::string& rel) const { return desktop.path() / rel; }
  void outside_file(const std::string& rel, const std::string& content) {
    put(outside(rel), content, test::kRemoteDay);
  }
  json drop(const std::vector<std::string>& paths, const std::string& side,
            const std::string& dest = "") {
    return run_job("drop_paths",
                   json{{"siteId", "s1"}, {"paths", paths}, {"side", side}, {"dest", dest}}.dump());
  }
  static std::string text(const fs::path& path) {
    auto t = read_file(path);
    return t ? *t : "<missing>";
  }

  test::TempDir desktop;
};

TEST_F(Drop, AFileDroppedOnTheLocalPaneIsCopiedUnderItsName) {
  outside_file("pics/logo.png", "png");
  const json end = drop({outside("pics/logo.png").string()}, "local");
  EXPECT_EQ(end["label"], "Kopieren: logo.png");
  EXPECT_EQ(end["state"], "done") << end.dump();
  EXPECT_EQ(text(local("logo.png")), "png");
}

TEST_F(Drop, AFolderDroppedOnTheServerPaneIsUploadedBelowTheDestination) {
  outside_file("site/index.html", "i");
  outside_file("site/css/a.css", "a");
  fs::create_directories(outside("site/empty"));
  outside_file("notes.txt", "n");
  // Nothing creates "a/b" on the server beforehand: the upload makes the folders it needs, where
  // copy_items ends with an error for a destination it cannot list.
  const json end = drop({outside("site").string(), outside("notes.txt").string()}, "remote", "a/b");
  EXPECT_EQ(end["label"], "Hochladen: 2 Elemente");
  EXPECT_EQ(end["state"], "done") << end.dump();
  // The three files are index.html, css/a.css and notes.txt; folders are not counted.
  EXPECT_EQ(end["total"], 3);
  EXPECT_EQ(text(remote("a/b/site/index.html")), "i");
  EXPECT_EQ(text(remote("a/b/site/css/a.css")), "a");
  EXPECT_EQ(text(remote("a/b/notes.txt")), "n");
  EXPECT_FALSE(fs::exists(remote("a/b/site/empty")));
}

TEST_F(Drop, APathInsideTheSiteFolderFailsTheWholeLocalDrop) {
  outside_file("first.txt", "1");
  local_file("docs/x.txt", "x", test::kRemoteDay);
  fs::create_symlink(local_root() / "docs", outside("docs-link"));
  // Leaves the desktop folder by ".." and comes back down into the site, which works as long as
  // both temporary folders lie in the same parent. As text the path begins with the desktop's, so
  // only resolving it shows where it leads.
  const std::string through_dots = (outside("..") / local_root().filename() / "docs").string();
  for (const std::string& inside : {local_root().string(), local("docs/x.txt").string(),
                                    outside("docs-link").string() + "/x.txt", through_dots}) {
    SCOPED_TRACE(inside);
    // The file from outside comes first and would be fine alone. It must still not arrive, because
    // one path inside the site folder fails the drop before anything is queued.
    const json end = drop({outside("first.txt").string(), inside}, "local");
    EXPECT_EQ(end["state"], "error");
    EXPECT_EQ(end["total"], 0);
    // The message repeats the path as it was dropped, not the one it resolves to.
    EXPECT_EQ(end["errors"], json::array({"«" + inside + "» liegt bereits im Site-Ordner"}));
    EXPECT_FALSE(fs::exists(local("first.txt")));
  }
  EXPECT_EQ(text(local("docs/x.txt")), "x");
}

TEST_F(Drop, TheServerPaneTakesFilesFromInsideTheSiteFolder) {
  local_file("x.txt", "x", test::kRemoteDay);
  // The same kind of path is refused on the local pane, where the file would be copied into the
  // folder it already lies in.
  EXPECT_EQ(drop({local("x.txt").string()}, "remote")["state"], "done");
  EXPECT_EQ(text(remote("x.txt")), "x");
}

TEST_F(Drop, ASiblingNamedLikeTheSiteFolderLiesOutsideIt) {
  // With a site at "/tmp/x" this is "/tmp/x-old": it begins with the same text but is another
  // folder, so a plain prefix test would refuse it.
  const fs::path sibling = local_root().string() + "-old";
  put(sibling / "y.txt", "y", test::kRemoteDay);
  const json end = drop({(sibling / "y.txt").string()}, "local");
  // Removed before the checks, since it lies beside the site folder and not in it. The job has
  // ended by then and no longer reads from it.
  fs::remove_all(sibling);
  EXPECT_EQ(end["state"], "done") << end.dump();
  EXPECT_EQ(text(local("y.txt")), "y");
}

TEST_F(Drop, ExcludedMissingAndEmptyDropsQueueNothing) {
  ASSERT_EQ(save_site({"node_modules"}).rfind("{", 0), 0u);
  outside_file("node_modules/lib.js", "l");
  outside_file("app/node_modules/lib.js", "l");
  outside_file("app/main.js", "m");
  // Neither path is an error: the excluded folder is skipped even though it was dropped by name,
  // and so is the path that does not exist. The job ends "done" with nothing to do.
  const json excluded =
      drop({outside("node_modules").string(), outside("gone.txt").string()}, "local");
  EXPECT_EQ(excluded["state"], "done");
  EXPECT_EQ(excluded["total"], 0);
  EXPECT_EQ(drop({}, "local")["label"], "Kopieren: 0 Elemente");
  EXPECT_EQ(drop({outside("app").string()}, "local")["total"], 1);
  EXPECT_FALSE(fs::exists(local("app/node_modules")));
}

TEST_F(Drop, ALinkBackToAnOpenFolderIsNotWalkedAgain) {
  outside_file("loop/a.txt", "a");
  // "again" leads back to the folder being walked and would make the walk endless if it were
  // followed. "linked" leads elsewhere, so its file arrives under the link's name, and the total
  // is 2: a.txt and linked/t.txt.
  fs::create_directory_symlink(outside("loop"), outside("loop/again"));
  outside_file("target/t.txt", "t");
  fs::create_directory_symlink(outside("target"), outside("loop/linked"));
  const json end = drop({outside("loop").string()}, "local");
  EXPECT_EQ(end["state"], "done") << end.dump();
  EXPECT_EQ(end["total"], 2);
  EXPECT_EQ(text(local("loop/a.txt")), "a");
  EXPECT_EQ(text(local("loop/linked/t.txt")), "t");  // other folder links are followed
}

}  // namespace
}  // namespace sk
