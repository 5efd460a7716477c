// Dreamweaver definitions from a Wine registry: candidates, host and port, exclusions, drive
// letters through the prefix's dosdevices links, and the merge that only fills gaps.
#include "exchange/dreamweaver_import.h"

#include <gtest/gtest.h>

#include "exchange_files.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

// A Wine prefix whose drive C: is its drive_c folder and whose drive Z: is the root.
struct FakePrefix {
  // The body needs `dir` already built, which holds because members are initialised before it
  // runs. The link to "../drive_c" is relative, so it resolves from inside dosdevices to the
  // sibling folder. Other letters get no link on purpose: the D: and E: paths in the tests below
  // must come back unchanged.
  FakePrefix() {
    std::filesystem::create_directories(dir.path() / "dosdevices");
    std::filesystem::create_directories(dir.path() / "drive_c");
    std::filesystem::create_directory_symlink("../drive_c", dir.path() / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink("/", dir.path() / "dosdevices" / "z:");
  }
  // Expected paths are spelled through the link's target, so a translation that answered with
  // ".../dosdevices/c:/..." would not match.
  std::string drive_c() const { return (dir.path() / "drive_c").string(); }
  test::TempDir dir;
};

TEST(DreamweaverImport, HostAndPortSplitOnlyAtAValidPort) {
  // A suffix that is no usable port stays in the host and the port falls back to 21: 70000 exceeds
  // the 65535 a uint16_t holds, so "ftp.example.com:70000" is kept whole. A leading plus sign is
  // accepted, a minus is not. For "[::1]:2121" the split is at the last colon, and the brackets
  // stay with the host.
  const struct {
    const char* text;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"ftp.example.com:2121", "ftp.example.com", 2121},
      {"ftp.example.com", "ftp.example.com", 21},
      {"ftp.example.com:", "ftp.example.com:", 21},
      {"ftp.example.com:ab", "ftp.example.com:ab", 21},
      {"ftp.example.com:70000", "ftp.example.com:70000", 21},
      {"ftp.example.com:-21", "ftp.example.com:-21", 21},
      {"ftp.example.com:+990", "ftp.example.com", 990},
      {"[::1]:2121", "[::1]", 2121},
      {":21", "", 21},
      {"", "", 21},
  };
  for (const auto& c : cases) {
    HostPort hp = split_host_port(c.text);
    EXPECT_EQ(hp.host, c.host) << c.text;
    EXPECT_EQ(hp.port, c.port) << c.text;
  }
}

TEST(DreamweaverImport, DriveLettersFollowTheDosdevicesLinks) {
  FakePrefix prefix;
  // Either case of the letter and either slash work, and a doubled slash collapses to one. The
  // bare "C:" gives the folder without a trailing slash, and the root behind Z: must not lead to
  // "//home/web".
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Sites\\Shop", prefix.drive_c() + "/Sites/Shop"},
      {"c:/Sites//Shop", prefix.drive_c() + "/Sites/Shop"},
      {"C:", prefix.drive_c()},
      {"Z:\\home\\web", "/home/web"},
      {"D:\\Web", "D:\\Web"},  // no link for D:
      {"C:Sites", "C:Sites"},  // relative to the drive's current folder: kept
      {"/srv/www", "/srv/www"},
      {"\\\\server\\share", "\\\\server\\share"},
  };
  for (const auto& [windows, linux] : cases)
    EXPECT_EQ(wine_drive_to_linux(prefix.dir.path(), windows), linux) << windows;
}

TEST(DreamweaverImport, FixtureGivesOneCandidatePerFolder) {
  FakePrefix prefix;
  // The checks below go by index, so they also pin the order in which candidates are returned.
  auto candidates =
      dreamweaver_candidates(Registry::load(test::exchange_data("user.reg")), prefix.dir.path());
  ASSERT_EQ(candidates.size(), 3u);

  // Version "12" comes before "CS6": its definition of the shop folder wins.
  const Site& shop = candidates[0];
  // 36 is the length of a UUID in its hyphenated text form; only the length is compared.
  EXPECT_EQ(shop.id.size(), 36u);
  EXPECT_EQ(shop.name, "Shop");
  EXPECT_EQ(shop.localPath, prefix.drive_c() + "/Sites/Shop");
  EXPECT_EQ(shop.host, "ftp.shop.test");
  EXPECT_EQ(shop.port, 2121);
  EXPECT_EQ(shop.user, "shop\"ftp");
  EXPECT_EQ(shop.remotePath, "/htdocs");
  EXPECT_FALSE(shop.passive);  // PASV FTP stored as the number 0
  EXPECT_TRUE(shop.uploadOnSave);
  EXPECT_EQ(shop.webUrl, "https://shop.test/");
  // File patterns and folder names share one list, and comparing vectors makes their order part of
  // the expectation.
  EXPECT_EQ(shop.exclude, (std::vector<std::string>{"*.psd", "*.tmp", "cache"}));
  EXPECT_EQ(shop.source, "dreamweaver");
  EXPECT_FALSE(shop.hasPassword);
  EXPECT_EQ(shop.connections, 0);

  const Site& mueller = candidates[1];  // the definition without a folder is passed over
  EXPECT_EQ(mueller.name, "Müller");
  // The prefix has no link for E:, so the folder keeps its Windows form.
  EXPECT_EQ(mueller.localPath, "E:\\Kunden\\Mueller");
  // The port is out of range, so the text stays in the host and the port below is the default.
  EXPECT_EQ(mueller.host, "mueller.test:70000");
  EXPECT_EQ(mueller.port, 21);
  EXPECT_TRUE(mueller.passive);
  EXPECT_TRUE(mueller.uploadOnSave);     // a number 1 reads as "1"
  EXPECT_TRUE(mueller.exclude.empty());  // a "Cloaked Dirs" too large to read counts as 0

  const Site& blog = candidates[2];
  EXPECT_EQ(blog.name, "Blög");
  EXPECT_EQ(blog.localPath, "D:\\Web\\Blog");
  EXPECT_EQ(blog.host, "blog.test:");
  EXPECT_EQ(blog.exclude, (std::vector<std::string>{"*.bak", "tmp"}));
}

TEST(DreamweaverImport, ManyCloakedDirsAreReadOnlyUpToTheBound) {
  std::string reg =
      "[Software\\\\Adobe\\\\Common\\\\1\\\\Sites\\\\s] 1\n"
      "\"Local Directory\"=\"/srv/a\"\n\"Cloaked Dirs\"=\"4294967295\"\n";
  // The declared count is far larger than the entries present. Indices 0 and 4095 are read and
  // 4096 is not, which puts the bound at 4096 entries. The missing indices between them neither
  // end the reading nor add empty names.
  for (int i : {0, 4095, 4096}) {
    reg += "\"Cloaked Dir " + std::to_string(i) + "\"=\"/srv/a/d" + std::to_string(i) + "/\"\n";
  }
  auto candidates = dreamweaver_candidates(Registry::parse(reg), "/nonexistent");
  ASSERT_EQ(candidates.size(), 1u);
  // Each absolute folder is reduced to its path below the local directory, without the trailing
  // slash: "/srv/a/d0/" becomes "d0".
  EXPECT_EQ(candidates[0].exclude, (std::vector<std::string>{"d0", "d4095"}));
}

// Fields not set here keep their defaults, so the merge sees an empty host or user as a gap. The
// id is derived from the path, which lets a test tell which site ended up where.
Site site_at(const char* path) {
  Site s;
  s.id = std::string("id-") + path;
  s.name = path;
  s.localPath = path;
  return s;
}

TEST(DreamweaverImport, DefinitionsWithControlCharactersAreRefusedAndCounted) {
  // The doubled backslash in "\\n", "\\t" and "\\r" puts an escape sequence into the registry
  // text, so the control character only arises when the registry is parsed. Each refused
  // definition carries it in a different field: host, user, local folder, remote folder.
  const std::string reg =
      "[Software\\\\Adobe\\\\Common\\\\1\\\\Sites\\\\good] 1\n"
      "\"Local Directory\"=\"/srv/good\"\n\"SiteServer 0\\\\Host\"=\"ftp.good.test\"\n"
      "[Software\\\\Adobe\\\\Common\\\\1\\\\Sites\\\\host] 1\n"
      "\"Local Directory\"=\"/srv/host\"\n\"SiteServer 0\\\\Host\"=\"ftp\\nevil.test\"\n"
      "[Software\\\\Adobe\\\\Common\\\\1\\\\Sites\\\\user] 1\n"
      "\"Local Directory\"=\"/srv/user\"\n\"SiteServer 0\\\\User\"=\"me\\tyou\"\n"
      "[Software\\\\Adobe\\\\Common\\\\1\\\\Sites\\\\path] 1\n"
      "\"Local Directory\"=\"/srv/pa\\nth\"\n"
      "[Software\\\\Adobe\\\\Common\\\\1\\\\Sites\\\\remote] 1\n"
      "\"Local Directory\"=\"/srv/remote\"\n\"SiteServer 0\\\\Remote Directory\"=\"/a\\rb\"\n";
  uint64_t refused = 0;
  auto candidates = dreamweaver_candidates(Registry::parse(reg), "/nonexistent", &refused);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].localPath, "/srv/good");
  EXPECT_EQ(refused, 4u);
}

TEST(DreamweaverImport, TwentyThousandDefinitionsAreEachLookedUpOnce) {
  // Every folder twice (the second definition loses), so a search per definition would be
  // quadratic in the file; a lookup by folder keeps the merge to one pass.
  std::string reg;
  for (int i = 0; i < 20000; ++i) {
    for (const char* version : {"1", "2"}) {
      reg += std::string("[Software\\\\Adobe\\\\Common\\\\") + version + "\\\\Sites\\\\s" +
             std::to_string(i) + "] 1\n\"Local Directory\"=\"/srv/site" + std::to_string(i) +
             "\"\n\"Site Name\"=\"v" + version + "\"\n";
    }
  }
  auto candidates = dreamweaver_candidates(Registry::parse(reg), "/nonexistent");
  ASSERT_EQ(candidates.size(), 20000u);
  EXPECT_EQ(candidates[0].name, "v1");
  // The known site matches one candidate, which brings only a folder and a name. There is no gap
  // to fill, so it counts as skipped, and 1 + 19999 sites remain.
  std::vector<Site> sites = {site_at("/srv/site7")};
  auto result = merge_dreamweaver_candidates(sites, candidates);
  EXPECT_EQ(result.added, 19999u);
  EXPECT_EQ(result.skipped, 1u);
  EXPECT_EQ(sites.size(), 20000u);
}

TEST(DreamweaverImport, MergeAddsNewFoldersAndOnlyFillsGapsOfKnownOnes) {
  // Every field the merge could fill is set here, so `c1` must leave this site untouched, its port
  // included.
  Site complete = site_at("C:\\Sites\\Full");
  complete.host = "h";
  complete.user = "u";
  complete.remotePath = "/r";
  complete.webUrl = "w";
  complete.exclude = {"x"};
  complete.port = 2121;
  Site gaps = site_at("/srv/gaps");
  gaps.host = "kept.test";
  gaps.port = 2121;
  gaps.name = "Lücken";
  gaps.passive = true;
  gaps.group = "G";
  std::vector<Site> sites = {complete, gaps};

  Site c1 = site_at("c:/sites/full/");  // same folder as `complete`
  c1.host = "other";
  c1.user = "other";
  // Differs from "/srv/gaps" only in case and still has to match it; otherwise it would be added
  // as a fourth site.
  Site c2 = site_at("/SRV/gaps");
  c2.host = "new.test";
  c2.user = "neu";
  c2.port = 21;
  c2.name = "ignored";
  Site c3 = site_at("/srv/new");
  auto result = merge_dreamweaver_candidates(sites, {c1, c2, c3});

  // `c3` is added, `c2` fills the empty user and counts as updated, and `c1` finds nothing to fill
  // and is skipped.
  EXPECT_EQ(import_result_json(result), R"({"added":1,"updated":1,"skipped":1})");
  ASSERT_EQ(sites.size(), 3u);
  // Sorted by lower-cased name: "/srv/new", "C:\Sites\Full", "Lücken".
  EXPECT_EQ(sites[0].id, c3.id);
  // Compares the whole site, so a change to any compared field would show, not just to those `c1`
  // sets.
  EXPECT_EQ(sites[1], complete);
  const Site& filled = sites[2];
  EXPECT_EQ(filled.host, "kept.test");
  EXPECT_EQ(filled.user, "neu");
  EXPECT_EQ(filled.port, 21);  // the port comes with any filled field
  EXPECT_EQ(filled.name, "Lücken");
  EXPECT_TRUE(filled.passive);
  EXPECT_EQ(filled.group, "G");
}

TEST(DreamweaverImport, NoDefinitionsMeansZeroCounts) {
  std::vector<Site> sites = {site_at("/a")};
  // A registry file that does not exist yields no candidates rather than an error. The counts are
  // about candidates, so the site already in the list appears in none of them.
  auto result = merge_dreamweaver_candidates(
      sites, dreamweaver_candidates(Registry::load("/nonexistent/user.reg"), "/nonexistent"));
  EXPECT_EQ(import_result_json(result), R"({"added":0,"updated":0,"skipped":0})");
}

}  // namespace
}  // namespace sk
