// sync_mark_same through the dispatcher: against pyftpdlib for what it records and counts,
// and against the scripted server for how much of the server it walks.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/ftp_server_fake.h"
#include "sync_fixture.h"

namespace sk {
namespace {

using json = nlohmann::json;
using test::kRemoteDay;

// Differs from kRemoteDay, so a record that mixed up the two sides' times would fail the
// comparisons below.
constexpr time_t kLocal = 1600000000;

class MarkSame : public test::SyncFixture {
 protected:
  // The text of rels_json goes into the arguments unquoted, so it must itself be valid JSON. The
  // answer is the count as text, or the failure behind "error: ".
  std::string mark(const std::string& rels_json) {
    return call("sync_mark_same", R"({"siteId":"s1","rels":)" + rels_json + "}");
  }
};

TEST_F(MarkSame, RecordsEachSideAsItIsSoTheNextComparisonSaysSame) {
  local_file("docs/a.html", "local text", kLocal);
  remote_file("docs/a.html", "remote");
  ASSERT_EQ(statuses()[0].second, "different");
  EXPECT_EQ(mark(R"(["docs/a.html"])"), "1");
  // "local text" has 10 bytes and "remote" has 6. The record keeps both sizes as they are, and the
  // comparison below then says "same" because each side still matches its own half of the record,
  // not because the two sides are equal.
  EXPECT_EQ(history()["docs/a.html"],
            (json{{"lm", kLocal}, {"ls", 10}, {"rm", kRemoteDay}, {"rs", 6}}));
  EXPECT_EQ(statuses(),
            (std::vector<std::pair<std::string, std::string>>{{"docs/a.html", "same"}}));
}

TEST_F(MarkSame, CountsWhatTheServerHoldsAndRecordsOnlyWhatBothSidesHold) {
  local_file("both.txt", "b", kLocal);
  remote_file("both.txt", "b");
  local_file("local-only.txt", "l", kLocal);
  remote_file("remote-only.txt", "r");
  // Twice counts twice; a leading "/" is never found among the server's files.
  EXPECT_EQ(mark(R"(["both.txt","both.txt","local-only.txt","remote-only.txt","/both.txt"])"), "3");
  // The 3 is made of both.txt twice and remote-only.txt once. The repeated path still ends up as
  // one record, and a path missing on either side gets none.
  const json saved = history();
  EXPECT_EQ(saved.size(), 1u) << saved.dump();
  EXPECT_EQ(saved["both.txt"], (json{{"lm", kLocal}, {"ls", 1}, {"rm", kRemoteDay}, {"rs", 1}}));
}

TEST_F(MarkSame, ARecordedServerTimeTheListingStillAgreesWithIsKept) {
  // The server lists these files with their day only (kRemoteDay).
  const struct {
    const char* rel;
    // 36900 seconds after midnight is 10:15 on the listed day, so that time does not contradict a
    // listing that shows only the day. kRemoteDay - 60 is 23:59 on the day before and does
    // contradict it.
    json rm_before;
    json rm_after;
    const char* why;
  } rows[] = {
      {"finer.txt", kRemoteDay + 36900, kRemoteDay + 36900, "same day: the finer time stays"},
      {"older.txt", kRemoteDay - 60, kRemoteDay, "another day: the listed day replaces it"},
      {"none.txt", nullptr, kRemoteDay, "none recorded: the listed day"},
  };
  json records = json::object();
  for (const auto& r : rows) {
    local_file(r.rel, "l", kLocal);
    remote_file(r.rel, "rr");
    // lm and rs start at values the files do not have, so the test also shows that they are
    // renewed where rm is kept.
    records[r.rel] = json{{"lm", 1}, {"ls", 1}, {"rm", r.rm_before}, {"rs", 1}};
  }
  write_history(records.dump());
  EXPECT_EQ(mark(R"(["finer.txt","older.txt","none.txt"])"), "3");
  const json saved = history();
  for (const auto& r : rows) {
    EXPECT_EQ(saved[r.rel], (json{{"lm", kLocal}, {"ls", 1}, {"rm", r.rm_after}, {"rs", 2}}))
        << r.why;
  }
  // finer.txt is "same" although its record says 10:15 and the listing gives midnight, so the
  // comparison must allow for the day-only time too. The rows come back in path order, which puts
  // none.txt before older.txt.
  EXPECT_EQ(statuses(), (std::vector<std::pair<std::string, std::string>>{
                            {"finer.txt", "same"}, {"none.txt", "same"}, {"older.txt", "same"}}));
}

TEST_F(MarkSame, NoPathsStillWritesTheHistoryAndAnswersZero) {
  remote_file("a.txt", "a");
  EXPECT_EQ(mark("[]"), "0");
  // history() gives a "missing: " string when there is no file, so an empty object proves that one
  // was written.
  EXPECT_EQ(history(), json::object());
  write_history(R"({"a.txt":[1,1,null,1]})");
  EXPECT_EQ(mark("[]"), "0");
  // The array form has become the object form, which shows that the stored records were loaded and
  // saved again.
  EXPECT_EQ(history(), (json{{"a.txt", {{"lm", 1}, {"ls", 1}, {"rm", nullptr}, {"rs", 1}}}}));
}

TEST_F(MarkSame, FailuresLeaveTheHistoryAlone) {
  const std::string before = R"({"a":{"lm":1,"ls":1,"rm":null,"rs":1}})";
  write_history(before);
  // The walk would start at "missing", which the server cannot list, so the whole call fails. A
  // missing file in a folder that exists only goes uncounted, as local-only.txt does above.
  EXPECT_EQ(mark(R"(["missing/x.txt"])").rfind("error: Server meldet: 550 ", 0), 0u);
  EXPECT_EQ(call("sync_mark_same", R"({"siteId":"nope","rels":[]})"), "error: Site nicht gefunden");
  EXPECT_EQ(call("sync_mark_same", R"({"siteId":"s1","rels":"a.txt"})"),
            "error: invalid args `rels` for command `sync_mark_same`: invalid type: string "
            "\"a.txt\", expected a sequence");
  EXPECT_EQ(read_file(history_path()).value(), before);
}

// The walk starts at the deepest folder that holds every marked path.
class MarkSameWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.set_listing("/",
                     "drwxr-xr-x 1 u g 0 Jan 05  2023 docs\r\n"
                     "drwxr-xr-x 1 u g 0 Jan 05  2023 img\r\n");
    fake.set_listing("/docs", "-rw-r--r-- 1 u g 3 Jan 05  2023 a.html\r\n");
    fake.set_listing("/img", "-rw-r--r-- 1 u g 3 Jan 05  2023 b.png\r\n");
    JsonWriter w;
    w.begin_object().key("site").begin_object();
    w.member("id", "s1").member("name", "Fake").member("localPath", local.path().string());
    w.member("host", "127.0.0.1").member("port", uint64_t{fake.port()});
    w.member("user", "u").member("passive", true);
    w.end_object().member("password", "p").end_object();
    // Answer puts "error: " before a failure, so a leading "{" means the site was saved. Without a
    // saved "s1" the walks below could not start.
    ASSERT_EQ(test::Answer(h.call("site_save", w.text())).rfind("{", 0), 0u);
  }
  void TearDown() override { h.app().tasks->wait_idle(); }
  // In byte order: the walk lists folders side by side, so they arrive in no fixed order.
  std::vector<std::string> folders_entered() const {
    // Repeated visits are kept, so a folder that is entered twice shows up twice and fails the
    // comparison.
    std::vector<std::string> out;
    for (const std::string& line : fake.transcript()) {
      if (line.rfind("CWD ", 0) == 0) out.push_back(line.substr(4));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Members are destroyed in reverse order, so the harness goes before the folder and the server
  // that its site points to.
  test::FakeFtpServer fake;
  test::TempDir local;
  test::CommandHarness h;
};

TEST_F(MarkSameWalk, OneFileWalksOnlyItsFolder) {
  EXPECT_EQ(test::Answer(h.call("sync_mark_same", R"({"siteId":"s1","rels":["docs/a.html"]})")),
            "1");
  // Neither "/" nor "/img" may appear: the walk goes straight to the folder of the file.
  EXPECT_EQ(folders_entered(), (std::vector<std::string>{"/docs"}));
}

TEST_F(MarkSameWalk, FilesInTwoFoldersWalkTheWholeSite) {
  EXPECT_EQ(test::Answer(
                h.call("sync_mark_same", R"({"siteId":"s1","rels":["docs/a.html","img/b.png"]})")),
            "2");
  // "docs" and "img" share no parent but the root, so the walk starts there and reaches both
  // folders through its listing.
  EXPECT_EQ(folders_entered(), (std::vector<std::string>{"/", "/docs", "/img"}));
}

}  // namespace
}  // namespace sk
