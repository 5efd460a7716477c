// sync_apply through the dispatcher against pyftpdlib: the round trip from a comparison
// through the chosen actions back to a comparison where every row is "same", the title, the
// order of deletes before uploads, what the download walk picks, and the argument errors.
#include <gtest/gtest.h>

#include "local/test_desktop_sandbox.h"
#include "sync_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::kRemoteDay;

// Stands for the local side's recorded time: a file written at this time with the recorded size
// counts as untouched, one written at kLocal + 60 as edited since.
constexpr time_t kLocal = 1600000000;

class Apply : public test::SyncFixture {
 protected:
  void SetUp() override {
    test::test_desktop_sandbox();  // local deletes go to a private trash
    test::SyncFixture::SetUp();
  }
  // Splices `lists` unparsed after the site id, so a test can leave a key out or give it the wrong
  // type. The text needs at least one member and no comma at its start, or the arguments are no
  // longer valid JSON.
  json apply(const std::string& lists) {
    return run_job("sync_apply", R"({"siteId":"s1",)" + lists + "}");
  }
};

// The request the compare view builds: each row's natural action.
std::string RequestFor(const json& rows) {
  // Built as arrays from the start, because a default json value is null and an unused list would
  // then be sent as null instead of [].
  json uploads = json::array(), downloads = json::array(), deletes = json::array();
  for (const json& row : rows) {
    const std::string status = row["status"];
    const std::string rel = row["rel"];
    // "different" has no record that could tell which side changed, so this request lets the local
    // copy win. Rows that are "same", "probablySame" or "conflict" match none of these branches
    // and ask for nothing.
    if (status == "localOnly" || status == "upload" || status == "different")
      uploads.push_back(rel);
    if (status == "remoteOnly" || status == "download") downloads.push_back(rel);
    if (status == "remoteDeleted")
      deletes.push_back({{"rel", rel}, {"side", "local"}, {"forget", true}});
    // The braces hold plain values, not pairs, so this becomes the array
    // ["gone-local.txt","remote",true], while the branch above builds an object with named fields.
    // One request thus carries both accepted forms of a delete.
    if (status == "localDeleted") deletes.push_back({rel, "remote", true});
  }
  return json{
      {"siteId", "s1"}, {"uploads", uploads}, {"downloads", downloads}, {"deletes", deletes}}
      .dump();
}

TEST_F(Apply, CompareApplyCompareEndsWithEveryRowSame) {
  // Three bytes on each side fit the contents "old" and "abc". Against this record the 7 bytes of
  // css/site.css at kLocal + 60 are a local change, and the 5 bytes of page.html a day later are a
  // change on the server.
  const json baseline = {{"lm", kLocal}, {"ls", 3}, {"rm", kRemoteDay}, {"rs", 3}};
  local_file("new-here.txt", "new", kLocal);
  remote_file("img/new-there.png", "png");
  local_file("css/site.css", "changed", kLocal + 60);
  remote_file("css/site.css", "old");
  local_file("page.html", "old", kLocal);
  remote_file("page.html", "newer", kRemoteDay + test::kDay);
  local_file("gone-remote.txt", "abc", kLocal);
  remote_file("gone-local.txt", "abc");
  local_file("differs.txt", "local", kLocal);
  remote_file("differs.txt", "remote side");
  write_history(json{
      {"css/site.css", baseline},
      {"page.html", baseline},
      {"gone-remote.txt", baseline},
      {"gone-local.txt",
       baseline}}.dump());

  const json rows = json::parse(compare());
  ASSERT_EQ(rows.size(), 7u) << rows.dump();
  const json end = run_job("sync_apply", RequestFor(rows));
  EXPECT_EQ(end["state"], "done") << end.dump();
  // The seven rows split into uploads of new-here.txt, css/site.css and differs.txt, downloads of
  // img/new-there.png and page.html, and one delete on each side.
  EXPECT_EQ(end["label"], "Synchronisieren: 3 ↑ · 2 ↓ · 2 ✕");
  EXPECT_EQ(end["total"], 7);
  EXPECT_EQ(end["done"], 7);

  const json again = json::parse(compare());
  // The two deleted files are now absent on both sides and give no row, which leaves 7 - 2 = 5.
  ASSERT_EQ(again.size(), 5u) << again.dump();
  for (const json& row : again) EXPECT_EQ(row["status"], "same") << row.dump();
  EXPECT_FALSE(fs::exists(local("gone-remote.txt")));
  EXPECT_FALSE(fs::exists(remote("gone-local.txt")));
  EXPECT_EQ(read_file(remote("css/site.css")).value(), "changed");
  EXPECT_EQ(read_file(local("page.html")).value(), "newer");
  EXPECT_EQ(read_file(local("img/new-there.png")).value(), "png");
  // A record whose file is on neither side gives no row, so the second comparison cannot show
  // whether `forget` worked. Only the history itself can.
  EXPECT_FALSE(history().contains("gone-local.txt"));
}

TEST_F(Apply, ADeleteThatKeepsTheRecordIsSeenAsADeletionNextTime) {
  local_file("a.txt", "abc", kLocal);
  remote_file("a.txt", "abc");
  write_history(json{{"a.txt", {{"lm", kLocal}, {"ls", 3}, {"rm", kRemoteDay}, {"rs", 3}}}}.dump());
  // Only the exact word "local" deletes locally: "Local" deletes on the server.
  const json end = apply(
      R"("uploads":[],"downloads":[],"deletes":[{"rel":"a.txt","side":"Local","forget":false}])");
  EXPECT_EQ(end["state"], "done") << end.dump();
  EXPECT_TRUE(fs::exists(local("a.txt")));
  EXPECT_FALSE(fs::exists(remote("a.txt")));
  // With `forget` false the record outlives the server's copy, and a local file with a record but
  // no remote file reads as "remoteDeleted". Had the record gone too, the same file would be
  // "localOnly".
  EXPECT_EQ(statuses(),
            (std::vector<std::pair<std::string, std::string>>{{"a.txt", "remoteDeleted"}}));
}

TEST_F(Apply, ADeleteGoesFirstAndDropsAnUploadOfTheSameFile) {
  local_file("a.txt", "local", kLocal);
  remote_file("a.txt", "remote");
  // The label counts the entries as requested, so the repeated upload shows as 2. The total counts
  // what is really queued: both uploads give way to the delete of the same file, and 1 is left. No
  // history was written, so a delete needs no record either.
  const json end =
      apply(R"("uploads":["a.txt","a.txt"],"downloads":[],"deletes":[["a.txt","remote",true]])");
  EXPECT_EQ(end["label"], "Synchronisieren: 2 ↑ · 0 ↓ · 1 ✕");
  EXPECT_EQ(end["total"], 1);
  EXPECT_FALSE(fs::exists(remote("a.txt")));
}

TEST_F(Apply, DeletesMissingOrNullMeanNoneAndAnEmptyRequestEndsDone) {
  // The empty string leaves the key out altogether. All three spellings must give the same label,
  // which has no ✕ part when nothing is to be deleted.
  for (const char* deletes : {"", R"(,"deletes":null)", R"(,"deletes":[])"}) {
    const json end = apply(std::string(R"("uploads":[],"downloads":[])") + deletes);
    EXPECT_EQ(end["label"], "Synchronisieren: 0 ↑ · 0 ↓") << deletes;
    EXPECT_EQ(end["state"], "done") << deletes;
    EXPECT_EQ(end["total"], 0) << deletes;
    EXPECT_EQ(end["errors"], json::array()) << deletes;
  }
}

// A requested file that is gone since the comparison is a failed file of the job; one the
// site's rules exclude is never fetched.
TEST_F(Apply, TheWalkPicksTheRequestedFilesAndAGoneOneFails) {
  // rfind with position 0 tests for a prefix: a saved site answers with a JSON object, so anything
  // else means the exclusion was not stored and the test would prove nothing.
  ASSERT_EQ(save_site({"node_modules"}).rfind("{", 0), 0u);
  remote_file("a/x.txt", "x");
  remote_file("a/c/y.txt", "y");
  remote_file("a/other.txt", "o");
  remote_file("node_modules/lib.js", "l");
  const json end = apply(
      R"("uploads":[],"downloads":["a/x.txt","a/c/y.txt","a/x.txt","a/missing.txt","node_modules/lib.js"])");
  EXPECT_EQ(end["state"], "error") << end.dump();
  // Of five entries the second a/x.txt is a duplicate and node_modules/lib.js is excluded. That
  // leaves x.txt, y.txt and missing.txt: two done, one failed, and the excluded file does not
  // count as an error.
  EXPECT_EQ(end["total"], 3);
  EXPECT_EQ(end["done"], 2);
  EXPECT_EQ(end["failed"], 1);
  ASSERT_EQ(end["errors"].size(), 1u);
  const std::string line = end["errors"][0];
  EXPECT_EQ(line.rfind("a/missing.txt: Server meldet: 550 ", 0), 0u) << line;
  EXPECT_FALSE(fs::exists(local("node_modules/lib.js")));
  EXPECT_TRUE(fs::exists(local("a/x.txt")));
  EXPECT_TRUE(fs::exists(local("a/c/y.txt")));
  EXPECT_FALSE(fs::exists(local("a/other.txt")));
  // A download records the server's listed time, which the next comparison needs to call the file
  // "same".
  EXPECT_EQ(history()["a/x.txt"]["rm"], kRemoteDay);
}

TEST_F(Apply, AFailedWalkIsTheOnlyErrorWhenNothingElseWasQueued) {
  // Here the folder itself cannot be listed, unlike a/missing.txt above, whose folder exists. The
  // error therefore carries the server's message without a file name in front.
  const json end = apply(R"("uploads":[],"downloads":["missing/x.txt"])");
  EXPECT_EQ(end["state"], "error");
  ASSERT_EQ(end["errors"].size(), 1u);
  EXPECT_EQ(end["errors"][0].get<std::string>().rfind("Server meldet: 550 ", 0), 0u) << end.dump();
}

TEST_F(Apply, MalformedArgumentsStartNoJob) {
  const std::string prefix = "error: invalid args `deletes` for command `sync_apply`: ";
  struct Case {
    const char* lists;
    std::string want;
  };
  // The first three cases have valid uploads and downloads, so the message must blame `deletes`:
  // wrong type, an object lacking a field, an array too short. The last one leaves `uploads` out,
  // hence its own prefix.
  const Case cases[] = {
      {R"("uploads":[],"downloads":[],"deletes":5)",
       prefix + "invalid type: integer `5`, expected a sequence"},
      {R"("uploads":[],"downloads":[],"deletes":[{"rel":"a","side":"local"}])",
       prefix + "missing field `forget`"},
      {R"("uploads":[],"downloads":[],"deletes":[["a"]])",
       prefix + "invalid length 1, expected struct SyncDelete with 3 elements"},
      {R"("downloads":[])",
       "error: invalid args `uploads` for command `sync_apply`: command "
       "sync_apply missing required key uploads"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("sync_apply", std::string(R"({"siteId":"s1",)") + c.lists + "}"), c.want);
  }
  EXPECT_EQ(call("sync_apply", R"({"siteId":"nope","uploads":[],"downloads":[]})"),
            "error: Site nicht gefunden");
  // Arguments are refused before anything is announced, so not even a start event may be left
  // behind.
  EXPECT_TRUE(h.events->events().empty());
}

}  // namespace
}  // namespace sk
