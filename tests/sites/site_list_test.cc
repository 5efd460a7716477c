/*
 * Covers the list of sites as a whole: its sort order, its pretty-printed text and loading it from
 * sites.json in a data folder. A load is all or nothing: a flaw in one record gives an empty list
 * with the broken mark, while a missing file gives an empty list without it. Loading also replaces
 * site ids that could be taken for the key of another stored secret. The file tests write into a
 * temporary folder of their own, so no case sees the file of another.
 */
#include "sites/site_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "every_field_site.h"
#include "fixtures/log_capture.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

Site named(const char* name) {
  Site s;
  s.name = name;
  return s;
}

// Reduces a list to its names in order, so that a failed comparison prints something readable.
std::vector<std::string> names(const std::vector<Site>& sites) {
  std::vector<std::string> out;
  for (const auto& s : sites) out.push_back(s.name);
  return out;
}

TEST(SortSites, StableByLowerCaseUtf8Bytes) {
  // "A" and "a" are equal once lower-cased, so they keep their input order. "a b" comes before
  // "ab" because a space (0x20) is below "b" (0x62), and "Äpfel" comes last because its first
  // byte, 0xC3, is above "z" (0x7A); no language's alphabet is applied.
  std::vector<Site> list = {named("b"), named("A"), named("a"), named("\xC3\x84pfel"),
                            named("z"), named("ab"), named("a b"), named("")};
  sort_sites(list);
  EXPECT_EQ(names(list), (std::vector<std::string>{"", "A", "a", "a b", "ab", "b", "z",
                                                   "\xC3\x84pfel"}));
}

TEST(SiteListText, EmptyListIsTwoBrackets) { EXPECT_EQ(site_list_text({}), "[]"); }

TEST(SiteListText, LayoutIsPrettyWithTwoSpaces) {
  Site s;
  s.id = "1";
  s.exclude = {".log"};
  s.logins = {Login{"l", "", "", "", "", false}};
  const std::string text = site_list_text({s});
  // These 21 characters run up to and including the line break after the id, so the id must be the
  // first key.
  EXPECT_EQ(text.substr(0, 21), "[\n  {\n    \"id\": \"1\",\n");
  EXPECT_NE(text.find("    \"exclude\": [\n      \".log\"\n    ],\n"), std::string::npos);
  EXPECT_NE(text.find("      {\n        \"id\": \"l\",\n"), std::string::npos);
  EXPECT_NE(text.find("    \"port\": 0,\n"), std::string::npos);
  // The six characters are the last record's closing brace on its own line and the final bracket;
  // no line break follows it.
  EXPECT_EQ(text.substr(text.size() - 6), "\n  }\n]");
  auto back = parse_site_list(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->at(0), s);
}

TEST(SiteListText, EveryFieldIsWrittenPrettyInDeclarationOrder) {
  // The default record in second place shows that empty arrays stay on one line as [], and where
  // the comma between records goes.
  EXPECT_EQ(site_list_text({test::every_field_site(), Site{}}), R"([
  {
    "id": "id-1",
    "name": "café \"A\\B\"",
    "localPath": "/srv/www/\u0001\b\f\n\r\t",
    "host": "ftp.example.test",
    "port": 65535,
    "user": "ü/u",
    "remotePath": "/htdocs",
    "passive": true,
    "exclude": [
      "*.log",
      "cache/"
    ],
    "webUrl": "https://example.test/",
    "uploadOnSave": true,
    "hasPassword": true,
    "source": "dreamweaver",
    "logins": [
      {
        "id": "l1",
        "label": "Admin",
        "url": "https://example.test/admin",
        "user": "root",
        "note": "nü",
        "hasPassword": true
      },
      {
        "id": "l2",
        "label": "",
        "url": "",
        "user": "",
        "note": "",
        "hasPassword": false
      }
    ],
    "connections": 255,
    "group": "Kunden"
  },
  {
    "id": "",
    "name": "",
    "localPath": "",
    "host": "",
    "port": 0,
    "user": "",
    "remotePath": "",
    "passive": false,
    "exclude": [],
    "webUrl": "",
    "uploadOnSave": false,
    "hasPassword": false,
    "source": "",
    "logins": [],
    "connections": 0,
    "group": ""
  }
])");
}

// Two good records before a bad one are dropped as well. The byte-order mark stands before an
// otherwise valid empty list and is still a flaw.
TEST(LoadSiteList, AnyFlawGivesAnEmptyListAndMarksTheFile) {
  struct Case {
    std::string content;
    const char* why;
  } cases[] = {
      {"", "empty file"},
      {"\xEF\xBB\xBF[]", "byte-order mark"},
      {"{}", "not an array"},
      {"[] x", "text after the array"},
      {R"([{"id":"1"},{"id":"2"},{"port":70000}])", "third record is bad"},
      {"[\"\xFF\"]", "not UTF-8"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the load reads it.
    std::ofstream(dir.path() / "sites.json") << c.content;
    SiteListLoad load = load_site_list(dir.path());
    EXPECT_TRUE(load.sites.empty()) << c.why;
    EXPECT_TRUE(load.broken) << c.why;
  }
}

// An empty file counts as broken, but no file at all does not: that is how a first start looks.
TEST(LoadSiteList, MissingFileIsAnEmptyListAndNotBroken) {
  test::TempDir dir;
  SiteListLoad load = load_site_list(dir.path());
  EXPECT_TRUE(load.sites.empty());
  EXPECT_FALSE(load.broken);
}

TEST(LoadSiteList, AFlawLeavesItsReasonInTheDiagnosticLog) {
  enum class Place { File, Folder, Nothing };  // what stands at the list's path
  struct Row {
    Place place;
    std::string content;
    std::vector<std::string> logged;
  };
  // The last two rows expect no message, so a sound list and a missing file must load silently.
  // Error 21 is EISDIR on Linux, met because a folder stands where the file should be.
  const Row rows[] = {
      {Place::File,
       "{}",
       {"site list not read: invalid type: map, expected a sequence at line 1 column 0"}},
      {Place::File, "[\"\xFF\"]", {"site list not read: it is not UTF-8"}},
      {Place::Folder, "", {"site list not read: Is a directory (os error 21)"}},
      {Place::File, "[]", {}},
      {Place::Nothing, "", {}},  // the first start
  };
  test::MessagesDebugSetting on("stagekeeper");
  for (const Row& row : rows) {
    test::TempDir dir;
    if (row.place == Place::File) std::ofstream(dir.path() / "sites.json") << row.content;
    if (row.place == Place::Folder) std::filesystem::create_directory(dir.path() / "sites.json");
    // A new capture for each row, begun only after the file or folder is in place, so the exact
    // comparison sees the messages of this one load.
    test::LogCapture capture;
    (void)load_site_list(dir.path());
    EXPECT_EQ(capture.messages(), row.logged) << row.content;
  }
}

// The names come back as "b", "a": loading neither sorts the records nor merges those that share
// an id.
TEST(LoadSiteList, KeepsFileOrderAndRepeatedIds) {
  test::TempDir dir;
  std::ofstream(dir.path() / "sites.json") << R"([{"id":"x","name":"b"},{"id":"x","name":"a"}])";
  auto sites = load_sites(dir.path());
  EXPECT_EQ(names(sites), (std::vector<std::string>{"b", "a"}));
}

TEST(LoadSiteList, IdsThatCouldNameAnotherSecretLoadAsFreshOnes) {
  test::TempDir dir;
  std::ofstream(dir.path() / "sites.json")
      << R"([{"id":"__master__","name":"m","hasPassword":true,)"
         R"("logins":[{"id":"l","hasPassword":true}]},)"
         R"({"id":"a:b","name":"c","hasPassword":true},)"
         R"({"id":"x\u0000y","name":"n","hasPassword":true},)"
         R"({"id":"__master__","name":"m2"},)"
         R"({"id":"own-1","name":"o","hasPassword":true,)"
         R"("logins":[{"id":"l","hasPassword":true}]}])";
  SiteListLoad load = load_site_list(dir.path());
  ASSERT_FALSE(load.broken);
  ASSERT_EQ(load.sites.size(), 5u);
  EXPECT_EQ(names(load.sites), (std::vector<std::string>{"m", "c", "n", "m2", "o"}));
  std::set<std::string> renewed;
  // The first four records have the reserved or ambiguous ids; the fifth is the ordinary one
  // checked after the loop.
  for (size_t i = 0; i < 4; ++i) {
    const Site& s = load.sites[i];
    // A UUID in text form is 32 hex digits and 4 hyphens. Index 14 follows 8 digits, a hyphen, 4
    // digits and a hyphen, which is where the version digit stands.
    EXPECT_EQ(s.id.size(), 36u) << s.name;
    EXPECT_EQ(s.id[14], '4') << s.id;  // a version-4 UUID
    // The flag must go with the old id, since no password was stored under the fresh one. The same
    // holds for logins, whose keys begin with the site id.
    EXPECT_FALSE(s.hasPassword) << s.name;
    for (const Login& l : s.logins) EXPECT_FALSE(l.hasPassword) << s.name;
    renewed.insert(s.id);
  }
  EXPECT_EQ(renewed.size(), 4u);  // the two "__master__" records are two sites now
  // A record with an ordinary id is read as written.
  EXPECT_EQ(load.sites[4].id, "own-1");
  EXPECT_TRUE(load.sites[4].hasPassword);
  EXPECT_TRUE(load.sites[4].logins[0].hasPassword);
}

TEST(BrokenSiteListName, IsUtcStamped) {
  // Zero is the Unix epoch, and the Z marks UTC, so the expected name is the same in every time
  // zone.
  EXPECT_EQ(broken_site_list_name(0), "sites.json.broken-19700101T000000Z");
}

}  // namespace
}  // namespace sk
