/*
 * Reads, finds and creates items through SiteRoot with symbolic links placed in the way, and
 * checks that no rel gets out of the site folder. SiteRoot::open comes first; the other calls take
 * the opened root and a rel. A link is judged by where it finally leads, not by how it is written,
 * so climbing is fine if it ends inside. A refusal names the path that was asked for and never the
 * place the link points to.
 */
#include "local/site_root.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/file_read.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// A site folder "site" beside an outside folder "out", each holding one file.
class SiteRootTest : public ::testing::Test {
 protected:
  // Both folders hold an a.txt with different text, so the content read tells which of the two was
  // reached.
  SiteRootTest() {
    fs::create_directories(site / "real" / "deep");
    fs::create_directories(out);
    std::ofstream(site / "real" / "a.txt") << "inside";
    std::ofstream(out / "a.txt") << "outside";
  }
  // Opens the root anew for each read and passes on the error of whichever step fails first.
  Result<std::string> read(const std::string& rel) {
    auto root = SiteRoot::open(site.string());
    if (!root) return std::move(root).take_error();
    auto fd = open_site_file(*root, rel, O_RDONLY);
    if (!fd) return std::move(fd).take_error();
    return read_to_end(fd->get());
  }
  test::TempDir dir;
  // Initialised from dir, so both paths must stay declared after it.
  fs::path site = dir.path() / "site";
  fs::path out = dir.path() / "out";
};

struct LinkCase {
  const char* why;
  const char* name;    // the link, in the site folder
  std::string target;  // where it points; "@" stands for the site folder's path
  const char* read;    // the rel read through it
  const char* expect;  // the content, or "out" for the refusal
};

TEST_F(SiteRootTest, LinksAreFollowedWhileTheyStayInsideAndRefusedWhenTheyLeave) {
  // Two traces: "real/deep/.." ends in real, so deep-up/a.txt reads "inside". "real/../../out"
  // goes down one and up two, which leaves the site before it reaches out.
  const LinkCase cases[] = {
      {"relative, inside", "near", "real", "near/a.txt", "inside"},
      {"absolute, inside (the kernel refuses, the walk decides)", "far", "@/real", "far/a.txt",
       "inside"},
      {"climbs and comes back down inside", "deep-up", "real/deep/..", "deep-up/a.txt", "inside"},
      {"a chain of two inside links", "chain", "near", "chain/a.txt", "inside"},
      {"absolute, up and down again to a relative one (all by the walk)", "abs-chain",
       "@/real/deep/../../near", "abs-chain/a.txt", "inside"},
      {"the last piece itself, inside", "a-link.txt", "real/a.txt", "a-link.txt", "inside"},
      {"relative, out", "up", "../out", "up/a.txt", "out"},
      {"absolute, out", "abs-out", "@/../out", "abs-out/a.txt", "out"},
      {"absolute, only a prefix of the site's name", "prefix", "@x", "prefix/a.txt", "out"},
      {"the last piece itself, out", "file-out", "../out/a.txt", "file-out", "out"},
      {"climbs above the site inside a link's target", "climb", "real/../../out", "climb/a.txt",
       "out"},
  };
  // All links are made before the first read, because some lead through others: chain and
  // abs-chain both pass through near.
  for (const LinkCase& c : cases) {
    std::string target = c.target;
    // "@x" becomes the site's path with an x directly behind it, a sibling called "sitex". It
    // begins with the same characters but lies outside, so comparing bare prefixes would let it
    // through.
    if (target.starts_with("@")) target = site.string() + target.substr(1);
    fs::create_symlink(target, site / c.name);
  }
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.why);
    auto got = read(c.read);
    // Compared as a whole: "out" marks a refusal and is not the content "outside".
    if (std::string(c.expect) == "out") {
      ASSERT_FALSE(got.ok()) << got.value();
      EXPECT_EQ(got.error(), kOutsideSiteText + (site / c.read).string());
    } else {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, c.expect);
    }
  }
}

TEST_F(SiteRootTest, ALoopOfLinksEndsWithTheSystemsText) {
  fs::create_symlink("b", site / "a");
  fs::create_symlink("a", site / "b");
  EXPECT_EQ(read("a/x").error(), "Too many levels of symbolic links (os error 40)");
}

TEST_F(SiteRootTest, KeepFindsTheLinkItselfAndFollowFindsItsTarget) {
  fs::create_symlink("real/a.txt", site / "l.txt");
  auto root = SiteRoot::open(site.string());
  ASSERT_TRUE(root.ok());
  auto kept = find_site_item(*root, "l.txt", LastLink::Keep);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->name, "l.txt");
  // Compared with the canonical path because the temporary folder may itself be reached through a
  // link.
  EXPECT_EQ(site_item_path(*root, *kept).value(), (fs::canonical(site) / "l.txt").string());
  // The same rel as above; only the last argument decides whether the final link is resolved.
  auto followed = find_site_item(*root, "l.txt", LastLink::Follow);
  ASSERT_TRUE(followed.ok());
  EXPECT_EQ(site_item_path(*root, *followed).value(),
            (fs::canonical(site) / "real" / "a.txt").string());
}

TEST_F(SiteRootTest, MakeDirsCreatesInsideAndNeverThroughALinkThatLeaves) {
  // An absolute link to the outside folder, which exists, so creating "made" through it would
  // succeed if nothing stopped it.
  fs::create_symlink(out, site / "away");
  auto root = SiteRoot::open(site.string());
  ASSERT_TRUE(root.ok());
  EXPECT_TRUE(make_dirs_beneath(*root, "new/deeper").ok());
  EXPECT_TRUE(fs::is_directory(site / "new" / "deeper"));
  auto st = make_dirs_beneath(*root, "away/made/here");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), kOutsideSiteText + (site / "away/made/here").string());
  // The refusal comes before anything is created: not even the first missing folder exists
  // outside.
  EXPECT_FALSE(fs::exists(out / "made"));
}

TEST_F(SiteRootTest, AMissingSiteFolderIsNotFound) {
  EXPECT_EQ(SiteRoot::open((dir.path() / "gone").string()).error(),
            "Ordner nicht gefunden: " + (dir.path() / "gone").string());
}

}  // namespace
}  // namespace sk
