// sync_compare through the dispatcher against pyftpdlib: the ten states, the rows' form and
// order, the filled server times, the "progress" events, and the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "sync/compare_rows.h"
#include "sync_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::kDay;
using test::kRemoteDay;
using json = nlohmann::json;

constexpr time_t kLocal = 1600000000;  // the local side's baseline time
// Ten and eleven bytes, so swapping one for the other is a change of size that no time can hide.
// The records below use 10 as the matching size.
const std::string kTen = "0123456789";
const std::string kEleven = "0123456789!";

struct Side {
  std::string content;
  time_t mtime;
};

// One file of the table: what lies on each side and in the history before the comparison, and what
// status and record must come out. An empty optional means the file does not exist on that side.
struct StateCase {
  const char* rel;
  std::optional<Side> local;
  std::optional<Side> remote;
  json record;  // null: none
  const char* status;
  json saved;  // the record after the comparison; null: as given
};

// `rm` is taken as json and not as a number so that a record can hold null, meaning no server time
// is known yet.
json Rec(time_t lm, uint64_t ls, json rm, uint64_t rs) {
  return json{{"lm", lm}, {"ls", ls}, {"rm", rm}, {"rs", rs}};
}

class Compare : public test::SyncFixture {};

TEST_F(Compare, EveryStateOfTheTable) {
  const json baseline = Rec(kLocal, 10, kRemoteDay, 10);
  const json uploaded = Rec(kLocal, 10, nullptr, 10);  // as an upload leaves it
  // With a record, each side is held against its own half: neither changed is "same", only the
  // local one "upload", only the server's "download", both "conflict". Without a record just the
  // sizes count, so probably-same.txt gets its status although its ten bytes differ on the two
  // sides. In same-day.txt the record's 36900 seconds are 10:15 of the listed day; in
  // day-before.txt it lies 61 minutes before that day begins.
  const std::vector<StateCase> cases = {
      {"remote-only.txt", {}, Side{kTen, kRemoteDay}, nullptr, "remoteOnly", nullptr},
      {"local-deleted.txt", {}, Side{kTen, kRemoteDay}, baseline, "localDeleted", nullptr},
      {"local-only.txt", Side{kTen, kLocal}, {}, nullptr, "localOnly", nullptr},
      {"remote-deleted.txt", Side{kTen, kLocal}, {}, baseline, "remoteDeleted", nullptr},
      {"probably-same.txt", Side{kTen, kLocal}, Side{"abcdefghij", kRemoteDay}, nullptr,
       "probablySame", nullptr},
      {"different.txt", Side{kTen, kLocal}, Side{kEleven, kRemoteDay}, nullptr, "different",
       nullptr},
      {"same.txt", Side{kTen, kLocal}, Side{kTen, kRemoteDay}, baseline, "same", nullptr},
      // The first comparison after an upload takes the server's time as the baseline.
      {"same-after-upload.txt", Side{kTen, kLocal}, Side{kTen, kRemoteDay}, uploaded, "same",
       baseline},
      {"sub/upload-time.txt", Side{kTen, kLocal + 1}, Side{kTen, kRemoteDay}, baseline, "upload",
       nullptr},
      {"upload-size.txt", Side{kEleven, kLocal}, Side{kTen, kRemoteDay}, baseline, "upload",
       nullptr},
      {"download-time.txt", Side{kTen, kLocal}, Side{kTen, kRemoteDay + kDay}, baseline, "download",
       nullptr},
      // Without a server time and with another size there is nothing to fill in.
      {"download-size.txt", Side{kTen, kLocal}, Side{kEleven, kRemoteDay}, uploaded, "download",
       nullptr},
      {"conflict-size.txt", Side{kTen, kLocal + 1}, Side{kEleven, kRemoteDay}, uploaded, "conflict",
       nullptr},
      {"sub/conflict-time.txt", Side{kTen, kLocal + 1}, Side{kTen, kRemoteDay + kDay}, baseline,
       "conflict", nullptr},
      // The server lists these with their day only: a record taken when it showed the time
      // agrees with any time of that day, and keeps its own.
      {"same-day.txt", Side{kTen, kLocal}, Side{kTen, kRemoteDay},
       Rec(kLocal, 10, kRemoteDay + 36900, 10), "same", nullptr},
      // More than the hour a change of daylight saving time explains before that day.
      {"day-before.txt", Side{kTen, kLocal}, Side{kTen, kRemoteDay},
       Rec(kLocal, 10, kRemoteDay - 3660, 10), "download", nullptr},
  };
  json records = {{"gone.txt", baseline}};  // on neither side: no row, record kept
  for (const StateCase& c : cases) {
    if (c.local) local_file(c.rel, c.local->content, c.local->mtime);
    if (c.remote) remote_file(c.rel, c.remote->content, c.remote->mtime);
    if (!c.record.is_null()) records[c.rel] = c.record;
  }
  write_history(records.dump());

  std::vector<std::pair<std::string, std::string>> want;
  for (const StateCase& c : cases) want.emplace_back(c.rel, c.status);
  // The table is grouped by state, while the rows come sorted by path. Comparing the whole list
  // also catches a surplus row, such as one for gone.txt.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(statuses(), want);

  const json saved = history();
  EXPECT_EQ(saved["gone.txt"], baseline);
  for (const StateCase& c : cases) {
    // An expected null means that no record may have appeared: a comparison completes an existing
    // record but creates none, not even for a file it calls "probablySame".
    const json expected = c.saved.is_null() ? c.record : c.saved;
    if (expected.is_null()) {
      EXPECT_FALSE(saved.contains(c.rel)) << c.rel;
    } else {
      EXPECT_EQ(saved[c.rel], expected) << c.rel;
    }
  }
}

// The names are chosen for their bytes: "A" sorts before "a", and after the "a" come "-", "." and
// "/" in that order. A sort that ignores case, or one that goes folder by folder, would give
// another order.
TEST_F(Compare, RowsComeInByteOrderWithEveryKeyAndNullForAnAbsentSide) {
  local_file("a.txt", "xy", kLocal);
  remote_file("A.txt", "abc");
  local_file("a/b.txt", "z", kLocal + 5);
  remote_file("a/b.txt", "zz");
  remote_file("a-b.txt", "");
  // Comparing the raw text also fixes the order of the keys, shows that an ordinary row has no
  // "error" key, and keeps an empty file's size 0 apart from the null of an absent side.
  EXPECT_EQ(compare(),
            R"([{"rel":"A.txt","status":"remoteOnly","localSize":null,"localMtime":null,)"
            R"("remoteSize":3,"remoteMtime":1672876800},)"
            R"({"rel":"a-b.txt","status":"remoteOnly","localSize":null,"localMtime":null,)"
            R"("remoteSize":0,"remoteMtime":1672876800},)"
            R"({"rel":"a.txt","status":"localOnly","localSize":2,"localMtime":1600000000,)"
            R"("remoteSize":null,"remoteMtime":null},)"
            R"({"rel":"a/b.txt","status":"different","localSize":1,"localMtime":1600000005,)"
            R"("remoteSize":2,"remoteMtime":1672876800}])");
}

TEST_F(Compare, ASecondComparisonSeesTheServerTimeThatTheFirstFilledIn) {
  local_file("page.html", kTen, kLocal);
  remote_file("page.html", kTen, kRemoteDay);
  write_history(json{{"page.html", Rec(kLocal, 10, nullptr, 10)}}.dump());
  ASSERT_EQ(statuses(), (std::vector<std::pair<std::string, std::string>>{{"page.html", "same"}}));
  // Size and content stay as they were, so only the time can give the change away. Had the first
  // comparison not saved kRemoteDay, the record's null would accept any time and the row would
  // still be "same".
  test::SyncFixture::set_time(remote("page.html"), kRemoteDay + kDay);
  EXPECT_EQ(statuses(),
            (std::vector<std::pair<std::string, std::string>>{{"page.html", "download"}}));
}

TEST_F(Compare, EmptySidesAnswerNoRowsButSendDoneAndCreateTheHistory) {
  EXPECT_EQ(compare(), "[]");
  // The history file is written even when there is nothing to record, as an empty object.
  EXPECT_EQ(history(), json::object());
  EXPECT_EQ(progress_events(),
            (std::vector<std::string>{
                R"({"siteId":"s1","kind":"scan","rel":"","index":0,"total":0,"error":null})",
                R"({"siteId":"s1","kind":"done","rel":"","index":0,"total":0,"error":null})"}));
}

TEST_F(Compare, ProgressNamesEachRemoteFolderBeforeItIsListed) {
  remote_file("docs/a/x.html", "x");
  ASSERT_EQ(statuses(","
                     R"("rel":"/docs/")")
                .size(),
            1u);
  std::vector<std::string> rels;
  for (const std::string& e : progress_events()) rels.push_back(json::parse(e)["rel"]);
  // The start is trimmed from "/docs/" to "docs", and the site's root is not listed at all. The
  // last, empty name belongs to the "done" event.
  EXPECT_EQ(rels, (std::vector<std::string>{"docs", "docs/a", ""}));
}

TEST_F(Compare, AFolderComparesOnlyTheFilesBelowIt) {
  local_file("docs/x.html", "x", kLocal);
  remote_file("docs/x.html", "x");
  local_file("index.html", "i", kLocal);
  remote_file("top.txt", "t");
  const std::vector<std::pair<std::string, std::string>> want = {{"docs/x.html", "probablySame"}};
  // The extra arguments begin with a comma because they are appended after the site id. The
  // top-level files must not turn up here, although one lies on each side.
  EXPECT_EQ(statuses(R"(,"rel":"docs")"), want);
  EXPECT_EQ(statuses(R"(,"rel":"/docs/")"), want);
  // A null folder means the whole site, which brings index.html and top.txt back in.
  EXPECT_EQ(statuses(R"(,"rel":null)").size(), 3u);
}

TEST_F(Compare, ExcludedFoldersGiveNoRowsUnlessTheyAreTheStart) {
  ASSERT_EQ(save_site({"node_modules"}).rfind("{", 0), 0u);
  local_file("node_modules/lib.js", "l", kLocal);
  remote_file("node_modules/lib.js", "l");
  local_file("app.js", "a", kLocal);
  EXPECT_EQ(statuses(),
            (std::vector<std::pair<std::string, std::string>>{{"app.js", "localOnly"}}));
  // The exclusion applies to names met during the walk. A folder that is asked for by name is
  // compared even though the same name is skipped from the root.
  EXPECT_EQ(
      statuses(R"(,"rel":"node_modules")"),
      (std::vector<std::pair<std::string, std::string>>{{"node_modules/lib.js", "probablySame"}}));
}

// The local scan leaves names ending in .twpart out, the walk of the server does not. A leftover
// on the server therefore stays visible as a row, while a local one would never be offered for
// upload.
TEST_F(Compare, PartialDownloadsAreSeenOnlyOnTheServer) {
  local_file("big.zip.twpart", "p", kLocal);
  remote_file("other.twpart", "p");
  EXPECT_EQ(statuses(),
            (std::vector<std::pair<std::string, std::string>>{{"other.twpart", "remoteOnly"}}));
}

TEST_F(Compare, AFolderMissingOnTheServerFailsAndLeavesTheHistory) {
  local_file("docs/x.html", "x", kLocal);
  const std::string before = R"({"a":{"lm":1,"ls":1,"rm":null,"rs":1}})";
  write_history(before);
  const std::string got = compare(R"(,"rel":"docs")");
  EXPECT_EQ(got.rfind("error: Server meldet: 550 ", 0), 0u) << got;
  // The history is compared as text, so a failed comparison may neither empty the file nor drop
  // the entry for "a", which exists on neither side. Without this, one failed listing could cost
  // the baselines of every file.
  EXPECT_EQ(read_file(history_path()).value(), before);
  for (const std::string& e : progress_events()) EXPECT_EQ(e.find("\"done\""), std::string::npos);
}

TEST_F(Compare, AnUnknownSiteOrAnUnusableFolderSendsNothing) {
  EXPECT_EQ(call("sync_compare", R"({"siteId":"nope"})"), "error: Site nicht gefunden");
  EXPECT_EQ(call("sync_compare", R"({})"),
            "error: invalid args `siteId` for command `sync_compare`: command sync_compare "
            "missing required key siteId");
  EXPECT_TRUE(progress_events().empty());
  EXPECT_FALSE(fs::exists(history_path()));
}

TEST_F(Compare, AHistoryThatCannotBeSavedFailsWithoutRowsOrDone) {
  remote_file("a.txt", "a");
  // With a plain file in place of the folder, the history cannot be stored below it. The walk
  // itself works, so the failure comes only at the end, when the rows are already known.
  std::ofstream(h.data_dir() / "sync") << "a file where the folder belongs";
  const std::string got = compare();
  EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
  // Only the form of the system's message is checked, not its number.
  EXPECT_NE(got.find("(os error "), std::string::npos) << got;
  EXPECT_EQ(progress_events().size(), 1u);  // the scan of the root, no "done"
}

TEST_F(Compare, CommandsOnTheSiteFolderRefuseAnUnusableFolderOrANulCharacter) {
  // A relative path can be saved with a site; it is refused only when a command wants to use the
  // folder.
  auto site = json::parse(R"({"id":"rel","name":"Relativ","localPath":"relative/site"})");
  site["host"] = "127.0.0.1";
  site["port"] = server.port();
  ASSERT_EQ(call("site_save", json{{"site", site}}.dump()).rfind("{", 0), 0u);
  const std::string refused = "error: Ordner nicht gefunden: relative/site";
  const std::string nul = "error: Invalid argument (os error 22)";
  struct Case {
    const char* command;
    std::string args;
    // Refers to one of the two strings above, which outlive the table.
    const std::string& want;
  };
  const Case cases[] = {
      {"sync_compare", R"({"siteId":"rel"})", refused},
      {"sync_mark_same", R"({"siteId":"rel","rels":[]})", refused},
      {"sync_apply", R"({"siteId":"rel","uploads":[],"downloads":[]})", refused},
      {"copy_items", R"({"siteId":"rel","from":"local","items":[],"to":"remote","dest":""})",
       refused},
      {"drop_paths", R"({"siteId":"rel","paths":[],"side":"local","dest":""})", refused},
      {"sync_compare", R"({"siteId":"s1","rel":"a\u0000b"})", nul},
      {"sync_apply", R"({"siteId":"s1","uploads":["a\u0000b"],"downloads":[]})", nul},
      {"drop_paths", R"({"siteId":"s1","paths":["/tmp/a\u0000b"],"side":"remote","dest":""})", nul},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), c.want) << c.command << c.args;
  EXPECT_TRUE(h.events->events().empty());
}

// The server's clock moves on while nothing is touched: the listing shows the file first with
// its time and, once it looks older than half a year, with its year only.
struct ClockFolder {
  test::TempDir clock;
};

// The folder is a base class and not a member because bases are built in the order they are
// listed, and before any member. SyncFixture's constructor already needs the path inside it.
class CompareAsServerFilesAge : private ClockFolder, public test::SyncFixture {
 protected:
  CompareAsServerFilesAge() : SyncFixture(clock.path() / "offset") {}
  // The stream is a temporary, closed at the end of the statement, so the new offset is on disk
  // before the next command reaches the server. Each call replaces the earlier offset instead of
  // adding to it.
  void move_server_clock(int64_t seconds) { std::ofstream(clock.path() / "offset") << seconds; }
  int64_t server_mtime(const std::string& rel) const {
    struct stat st;
    return ::stat(remote(rel).c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
  }
  // The one row of a comparison.
  json row() {
    // Parsing without exceptions turns an "error: ..." answer into a discarded value, so the text
    // does not throw at this point.
    const json rows = json::parse(compare(), nullptr, false);
    return rows.is_array() && rows.size() == 1 ? rows[0] : json(rows);
  }
};

TEST_F(CompareAsServerFilesAge, AnUntouchedFileStaysSameAndARealChangeIsStillSeen) {
  local_file("page.html", kTen, kLocal);
  const json sent =
      run_job("sync_apply", R"({"siteId":"s1","uploads":["page.html"],"downloads":[]})");
  ASSERT_EQ(sent["state"], "done") << sent.dump();
  // Read back from the server's disk, since the upload dates the file with the time of the test
  // run, which no constant can foresee.
  const int64_t uploaded = server_mtime("page.html");

  // Listed with its time: the comparison fills in that minute.
  json first = row();
  EXPECT_EQ(first["status"], "same") << first.dump();
  // The listing shows minutes and no seconds: a file dated 1700000075 is listed, and recorded, as
  // 1700000040.
  EXPECT_EQ(first["remoteMtime"], uploaded - uploaded % 60);
  const json record = history()["page.html"];
  EXPECT_EQ(record["rm"], uploaded - uploaded % 60);

  // Half a year on, listed with its year: still the same, and the record keeps its minute.
  move_server_clock(200 * kDay);
  json later = row();
  // Now only the day is left, so the listed time falls back to midnight: 1700000040 becomes
  // 1699920000.
  EXPECT_EQ(later["remoteMtime"], uploaded - uploaded % kDay) << "the listing shows the day";
  EXPECT_EQ(later["status"], "same") << later.dump();
  // If the coarser time replaced the recorded minute, precision would be lost for good. The record
  // must come through the comparison unchanged, and the second look below must find the same
  // state.
  EXPECT_EQ(history()["page.html"], record);
  EXPECT_EQ(row()["status"], "same") << "a second look does not flip it";

  // A real change on the server, same size, another day: seen at the day's precision.
  set_time(remote("page.html"), uploaded - 3 * kDay);
  // The new time is earlier than the recorded one. Any other day counts as a change, not just a
  // later one.
  EXPECT_EQ(row()["status"], "download");
  EXPECT_EQ(history()["page.html"], record);
}

// A server listing local time shows every untouched file an hour off after a change of
// daylight saving time: with the recorded size that is no change, and the record keeps its
// time. Another size, or another shift, still is one.
TEST(RemoteUnchanged, AnHourEitherWayWithTheRecordedSizeIsNoChange) {
  const int64_t minute = 1700000040;    // a whole minute
  const int64_t midnight = 1699920000;  // 00:00 UTC
  struct Row {
    // Empty when no server time was ever recorded; then the size alone decides.
    std::optional<int64_t> rm;
    uint64_t rs;
    int64_t listed;
    uint64_t size;
    TimePrecision precision;
    bool unchanged;
    const char* why;
  };
  // The shift must be exactly one hour once the record is cut to the listing's precision, so 17
  // extra seconds vanish at Minute while 3601 seconds fail at Second. At Day, 23:30 plus an hour
  // is 00:30 on the listed day and passes; 22:00 plus an hour is 23:00, still the day before, and
  // fails.
  const Row rows[] = {
      {minute, 10, minute, 10, TimePrecision::Minute, true, "the same minute"},
      {minute, 10, minute + 3600, 10, TimePrecision::Minute, true, "an hour later"},
      {minute, 10, minute - 3600, 10, TimePrecision::Minute, true, "an hour earlier"},
      {minute + 17, 10, minute + 3600, 10, TimePrecision::Minute, true, "a second record, +1 h"},
      {minute, 10, minute + 3600, 11, TimePrecision::Minute, false, "an hour, another size"},
      {minute, 10, minute + 7200, 10, TimePrecision::Minute, false, "two hours"},
      {minute, 10, minute + 3660, 10, TimePrecision::Minute, false, "an hour and a minute"},
      {minute, 10, minute + 1800, 10, TimePrecision::Minute, false, "half an hour"},
      {minute, 10, minute + 3601, 10, TimePrecision::Second, false, "an hour and a second"},
      {midnight - 1800, 10, midnight, 10, TimePrecision::Day, true, "the hour crosses midnight"},
      {midnight - 7200, 10, midnight, 10, TimePrecision::Day, false, "two hours across midnight"},
      {std::nullopt, 10, minute, 10, TimePrecision::Minute, true, "no server time recorded"},
  };
  for (const Row& r : rows) {
    // The local half is zero in every row, as only the server's time and size vary here.
    struct Rec rec {
      0, 0, r.rm, r.rs
    };  // the record type, not the JSON helper above
    ListedEntry listed;
    listed.entry.mtime = r.listed;
    listed.entry.size = r.size;
    listed.precision = r.precision;
    EXPECT_EQ(remote_unchanged(rec, listed), r.unchanged) << r.why;
  }
}

struct ShiftFolder {
  test::TempDir shift;
};

// ShiftFolder comes first among the bases for the same reason as above: the path to its file is
// passed to SyncFixture's constructor.
class CompareAcrossADstChange : private ShiftFolder, public test::SyncFixture {
 protected:
  CompareAcrossADstChange()
      : SyncFixture(test::FtpServerOptions{.time_shift_file = shift.path() / "seconds"}) {}
  void shift_server_times(int64_t seconds) { std::ofstream(shift.path() / "seconds") << seconds; }
  // Gives the status if there is exactly one row and otherwise the whole answer as text, so a
  // failed expectation shows what came back.
  std::string status() {
    const json rows = json::parse(compare(), nullptr, false);
    return rows.is_array() && rows.size() == 1 ? rows[0]["status"].get<std::string>() : rows.dump();
  }
};

TEST_F(CompareAcrossADstChange, AServerListingTimesAnHourOffStillShowsSame) {
  local_file("page.html", kTen, kLocal);
  const json sent =
      run_job("sync_apply", R"({"siteId":"s1","uploads":["page.html"],"downloads":[]})");
  ASSERT_EQ(sent["state"], "done") << sent.dump();
  ASSERT_EQ(status(), "same");
  // Taken after the first "same", when the comparison has filled in the server time. Everything
  // below must leave this record as it is.
  const json record = history()["page.html"];
  for (int64_t shift : {3600, -3600}) {
    shift_server_times(shift);
    EXPECT_EQ(status(), "same") << shift;
    EXPECT_EQ(history()["page.html"], record) << shift;
  }
  // Two hours are more than a clock change explains, so the same untouched file now reads as
  // changed.
  shift_server_times(7200);
  EXPECT_EQ(status(), "download");
  shift_server_times(3600);
  put(remote("page.html"), kEleven, 0);
  // Dating the file back to the recorded minute leaves the listing exactly one hour off, a shift
  // that was accepted before. The eleventh byte is then the only thing that can make it a
  // "download".
  set_time(remote("page.html"), record["rm"].get<time_t>());
  EXPECT_EQ(status(), "download") << "another size";
  EXPECT_EQ(history()["page.html"], record);
}

}  // namespace
}  // namespace sk
