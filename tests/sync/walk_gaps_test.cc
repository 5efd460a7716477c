// Folders that a comparison or a job cannot read whole, against pyftpdlib: a server folder
// that refuses its listing, a local folder without permissions (read on a thread that has
// given up root's file-override capabilities) and a tree deeper than the shared depth bound;
// and against the scripted server, a listing with a line no reader can read. Nothing below
// such a folder is offered as absent on that side, and jobs name the folder.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/site_store.h"
#include "fixtures/ftp_server_fake.h"
#include "fixtures/no_file_override.h"
#include "jobs/drop_job.h"
#include "jobs/job_fixture.h"
#include "jobs/transfer_jobs.h"
#include "sync/compare.h"
#include "sync/sync_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::kRemoteDay;
using Statuses = std::vector<std::pair<std::string, std::string>>;

// The modification time given to the local files. It is fixed so that a history record carrying
// the same number matches the file on disk exactly.
constexpr time_t kLocal = 1600000000;

// One record of the sync history: time and size of the local file, then time and size of the
// server's. Rec(kLocal, 3, kRemoteDay, 3) fits "abc", three bytes on both sides.
json Rec(time_t lm, uint64_t ls, time_t rm, uint64_t rs) {
  return json{{"lm", lm}, {"ls", ls}, {"rm", rm}, {"rs", rs}};
}

// The folder is given from the server's root, so it includes "www/". The site begins below that:
// "www/locked" here is "locked" in the rows and "/locked" in the messages.
test::FtpServerOptions WithUnlistable(std::string folder) {
  test::FtpServerOptions options;
  options.unlistable = {std::move(folder)};
  return options;
}

// The rows of a comparison answer whose status is "unreadable", as rel -> error.
std::vector<std::pair<std::string, std::string>> FolderRows(const std::string& answer) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : json::parse(answer)) {
    // "error" is looked up only after the status matched, because operator[] on a const json
    // object requires the key to exist.
    if (row["status"] == "unreadable") out.emplace_back(row["rel"], row["error"]);
  }
  return out;
}

class ServerFolderRefused : public test::SyncFixture {
 protected:
  // The refusal goes in with the server's options at construction, so it already holds when a test
  // body places its first file.
  ServerFolderRefused() : SyncFixture(WithUnlistable("www/locked")) {}
};

// Without the gap, locked/synced.txt would look deleted on the server, since the history knows it
// and the listing doesn't show it, and locked/new.txt would look local only. Both must come out as
// "incomplete", while the files in "open" still get their one-sided statuses.
TEST_F(ServerFolderRefused, TheCompareNamesTheFolderAndOffersNothingBelowItAsAbsent) {
  local_file("locked/synced.txt", "abc", kLocal);  // on both sides, synced before
  remote_file("locked/synced.txt", "abc");
  local_file("locked/new.txt", "n", kLocal);  // on the server too, perhaps: unknown
  local_file("open/new.txt", "n", kLocal);
  remote_file("open/there.txt", "t");
  write_history(json{{"locked/synced.txt", Rec(kLocal, 3, kRemoteDay, 3)}}.dump());
  const std::string answer = compare();
  EXPECT_EQ(statuses(), (Statuses{{"locked", "unreadable"},
                                  {"locked/new.txt", "incomplete"},
                                  {"locked/synced.txt", "incomplete"},
                                  {"open/new.txt", "localOnly"},
                                  {"open/there.txt", "remoteOnly"}}));
  EXPECT_EQ(
      FolderRows(answer),
      (std::vector<std::pair<std::string, std::string>>{
          {"locked", "Ordner nicht lesbar: /locked: Server meldet: 550 Not enough privileges."}}));
  // The record must outlive the comparison: not seeing the file is no proof that it is gone, and a
  // later comparison with a readable folder still needs the record.
  EXPECT_EQ(history()["locked/synced.txt"], Rec(kLocal, 3, kRemoteDay, 3));
}

TEST_F(ServerFolderRefused, ADownloadNamesTheFolderFetchesTheRestAndEndsAsAnError) {
  remote_file("a.txt", "a");
  remote_file("locked/hidden.txt", "h");
  remote_file("open/b.txt", "b");
  remote_file("open/deeper/c.txt", "c");
  // The empty rel asks for the whole site, so the job has to find the files by walking the
  // server's folders.
  const json end = run_job("download", R"({"siteId":"s1","rels":[""]})");
  EXPECT_EQ(end["state"], "error") << end.dump();
  EXPECT_EQ(end["done"], 3);
  // hidden.txt was never listed, so there is no file to count as failed. The refused folder shows
  // up in "errors" alone, and that is enough to make the end state "error".
  EXPECT_EQ(end["failed"], 0);
  EXPECT_EQ(
      end["errors"],
      json::array({"Ordner nicht lesbar: /locked: Server meldet: 550 Not enough privileges."}));
  for (const char* rel : {"a.txt", "open/b.txt", "open/deeper/c.txt"}) {
    EXPECT_TRUE(fs::exists(local(rel))) << rel;
  }
  EXPECT_FALSE(fs::exists(local("locked/hidden.txt")));
}

// Unlike the download of a whole folder, this job is given its files by name. hidden.txt is
// therefore known and must be accounted for: two requested, one done, one failed.
TEST_F(ServerFolderRefused, ASyncCountsTheRequestedDownloadsBelowTheFolderAsFailed) {
  remote_file("open/b.txt", "b");
  remote_file("locked/hidden.txt", "h");
  const json end =
      run_job("sync_apply",
              R"({"siteId":"s1","uploads":[],"downloads":["open/b.txt","locked/hidden.txt"]})");
  EXPECT_EQ(end["state"], "error") << end.dump();
  EXPECT_EQ(end["done"], 1);
  EXPECT_EQ(end["failed"], 1);
  EXPECT_TRUE(fs::exists(local("open/b.txt")));
}

class ServerSubFolderRefused : public test::SyncFixture {
 protected:
  ServerSubFolderRefused() : SyncFixture(WithUnlistable("www/box/locked")) {}
};

// The refusal must not stop the deletion of the siblings. "box/open" goes with its content, while
// "box/locked" keeps its file, because what can't be listed can't be emptied. The answer is still
// an error, so the caller learns that the folder was not removed whole.
TEST_F(ServerSubFolderRefused, DeletingTheFolderDeletesWhatItCanAndNamesTheRefusedFolder) {
  remote_file("box/a.txt", "a");
  remote_file("box/open/b.txt", "b");
  remote_file("box/locked/kept.txt", "k");
  EXPECT_EQ(call("remote_delete", R"({"siteId":"s1","rel":"box","isDir":true})"),
            "error: Ordner nicht lesbar: /box/locked: Server meldet: 550 Not enough "
            "privileges.");
  EXPECT_FALSE(fs::exists(remote("box/a.txt")));
  EXPECT_FALSE(fs::exists(remote("box/open")));
  EXPECT_TRUE(fs::exists(remote("box/locked/kept.txt")));
}

// Each test here has to create "closed" in the local folder, since this form of fs::permissions
// throws for a path that doesn't exist. The permissions come back before the base class tears
// down, so that its work doesn't meet a closed folder.
class UnreadableLocalFolder : public test::SyncFixture {
 protected:
  void TearDown() override {
    fs::permissions(local("closed"), fs::perms::owner_all);
    SyncFixture::TearDown();
  }
};

TEST_F(UnreadableLocalFolder, TheCompareShowsNothingBelowItAsDeletedLocally) {
  local_file("closed/synced.txt", "abc", kLocal);
  remote_file("closed/synced.txt", "abc");
  remote_file("closed/server-only.txt", "s");
  local_file("ok.txt", "o", kLocal);
  write_history(json{{"closed/synced.txt", Rec(kLocal, 3, kRemoteDay, 3)}}.dump());
  // The mode changes only after the files are written, as nothing could be created in the folder
  // afterwards.
  fs::permissions(local("closed"), fs::perms::none);
  auto site = find_site(h.state(), "s1");
  ASSERT_TRUE(site.ok()) << site.error();
  BackendState& state = h.state();
  // compare_trees is called directly instead of through the command, so that the walk starts on
  // the thread that has given up the capabilities. Root would otherwise read the folder in spite
  // of its mode.
  const TreeAccess access{*state.pools, *state.secrets, state.data_dir, *state.history_lock};
  // Starts as a failure, so a comparison that never ran can't pass for one that found no rows.
  Result<std::vector<CompareRow>> rows = fail("not run");
  const bool ran = test::run_without_file_override([&] {
    rows =
        compare_trees(access, *site, std::nullopt, [](const std::string&, const std::string&) {});
  });
  // Skipping leaves the test body here, but TearDown still runs and opens the folder again.
  if (!ran) GTEST_SKIP() << "the file-override capabilities cannot be dropped";
  ASSERT_TRUE(rows.ok()) << rows.error();
  Statuses got;
  for (const CompareRow& row : *rows) got.emplace_back(row.rel, std::string(row.status));
  EXPECT_EQ(got, (Statuses{{"closed", "unreadable"},
                           {"closed/server-only.txt", "incomplete"},
                           {"closed/synced.txt", "incomplete"},
                           {"ok.txt", "localOnly"}}));
  // The folder sorts before the entries below it, so its row is the first. 13 is EACCES, the
  // system's code for a refused permission.
  EXPECT_EQ(rows->front().error, "Ordner nicht lesbar: /closed: Permission denied (os error 13)");
}

TEST_F(UnreadableLocalFolder, AnUploadNamesTheFolderAndUploadsTheRest) {
  local_file("closed/secret.txt", "s", kLocal);
  local_file("open/a.txt", "a", kLocal);
  fs::permissions(local("closed"), fs::perms::none);
  auto site = find_site(h.state(), "s1");
  ASSERT_TRUE(site.ok()) << site.error();
  uint64_t id = 0;
  // The job's threads are started from the thread without the capabilities and inherit that.
  const bool ran = test::run_without_file_override(
      [&] { id = start_upload_job(h.app(), h.state(), *site, {""}); });
  if (!ran) GTEST_SKIP() << "the file-override capabilities cannot be dropped";
  const json end = final_event(id);
  EXPECT_EQ(end["state"], "error") << end.dump();
  // Only open/a.txt counts. secret.txt lies in a folder that could not be read, so the job never
  // learned of it.
  EXPECT_EQ(end["done"], 1);
  EXPECT_EQ(end["errors"],
            json::array({"Ordner nicht lesbar: /closed: Permission denied (os error 13)"}));
  EXPECT_TRUE(fs::exists(remote("open/a.txt")));
}

TEST_F(UnreadableLocalFolder, ADroppedFolderNamesItsUnreadableFolderAndUploadsTheRest) {
  test::TempDir desktop;
  put(desktop.path() / "site" / "ok.txt", "o", kLocal);
  put(desktop.path() / "site" / "shut" / "s.txt", "s", kLocal);
  fs::create_directories(local("closed"));  // for TearDown
  const fs::path shut = desktop.path() / "site" / "shut";
  // This folder lies outside the site's local folder, so TearDown doesn't reopen it and the test
  // has to do so itself.
  fs::permissions(shut, fs::perms::none);
  auto site = find_site(h.state(), "s1");
  ASSERT_TRUE(site.ok()) << site.error();
  uint64_t id = 0;
  const bool ran = test::run_without_file_override([&] {
    id = start_drop_job(h.app(), h.state(), *site,
                        DropRequest{{(desktop.path() / "site").string()}, true, ""});
  });
  if (!ran) {
    // GTEST_SKIP returns at once, so the folder must be opened before it.
    fs::permissions(shut, fs::perms::owner_all);
    GTEST_SKIP() << "the file-override capabilities cannot be dropped";
  }
  const json end = final_event(id);
  // Only after the job's final event: opened earlier, the folder might still be read and s.txt
  // uploaded.
  fs::permissions(shut, fs::perms::owner_all);
  EXPECT_EQ(end["state"], "error") << end.dump();
  EXPECT_EQ(end["done"], 1);
  // The dropped folder is not part of the site, so the message gives its full path on disk instead
  // of one relative to the site.
  EXPECT_EQ(end["errors"], json::array({"Ordner nicht lesbar: " + shut.string() +
                                        ": Permission denied (os error 13)"}));
  EXPECT_TRUE(fs::exists(remote("site/ok.txt")));
}

class DeepTree : public test::SyncFixture {};

TEST_F(DeepTree, FortyFiveLevelsAreNamedAtTheSharedBoundAndNothingBelowIsOneSided) {
  std::string deep;
  // Ends in "/", so a file name can be appended directly; the files lie 45 folders down.
  for (int level = 1; level <= 45; ++level) deep += "d/";
  local_file(deep + "old.txt", "old", kLocal);  // the server's newer copy lies as deep
  remote_file(deep + "old.txt", "newer");
  local_file(deep + "local-only.txt", "l", kLocal);
  remote_file(deep + "remote-only.txt", "r");
  local_file("top.txt", "t", kLocal);
  std::string level41;
  // The same chain cut at 41 folders and without a trailing "/", as rows write a path: "d", "d/d"
  // and so on.
  for (int level = 1; level <= 41; ++level) level41 += level == 1 ? "d" : "/d";
  const std::string answer = compare();
  // Forty levels are read and the folder at level 41 is named but not entered. Both sides stop
  // there, so one row stands for the gap, and the files at level 45 get no row at all, neither
  // "localOnly" nor "remoteOnly".
  EXPECT_EQ(statuses(), (Statuses{{level41, "unreadable"}, {"top.txt", "localOnly"}}));
  EXPECT_EQ(FolderRows(answer), (std::vector<std::pair<std::string, std::string>>{
                                    {level41, "Ordner zu tief verschachtelt, nicht gelesen: /" +
                                                  level41 + " (mehr als 40 Ebenen)"}}));
}

// The server lists the folder "odd" with a line of a bad date, which names the synced file
// the local side still has: it may be there or not, so neither side's copy is offered as the
// other's absence. What the folder's readable lines name compares as usual, and so does the
// rest of the site.
TEST(UnreadListingLine, TheFolderIsAGapAndOnlyItsReadableEntriesCompare) {
  test::FakeFtpServer server;
  test::JobHarness jobs;
  Site site = server.site("s1");
  site.remotePath = "/www";
  jobs.add_site(site, "pw");
  // Builds one line of a Unix-style listing. The size is always 3, which equals the "abc" written
  // locally, so files on both sides agree in size.
  auto line = [](char kind, const std::string& name, const char* date = "Jan 5 2023") {
    return std::string(1, kind) + "rwxr-xr-x 1 u g 3 " + date + " " + name + "\r\n";
  };
  server.set_listing("/www", line('d', "odd") + line('d', "open"));
  // "Foo" is no month, so the third line can't be read and its name counts as unknown.
  server.set_listing("/www/odd", line('-', "kept.txt") + line('-', "there.txt") +
                                     line('-', "synced.txt", "Foo 5 2023"));
  server.set_listing("/www/open", line('-', "there.txt"));
  const fs::path local = jobs.local.path();
  for (const char* rel : {"odd/kept.txt", "odd/synced.txt", "odd/new.txt", "open/new.txt"}) {
    test::write_file_at(local / rel, "abc", kLocal);
  }
  // The record must be in place before the call, as it is what would make a missing synced.txt
  // look like a deletion on the server.
  test::write_file_at(jobs.h.data_dir() / "sync" / "s1.json",
                      json{{"odd/synced.txt", Rec(kLocal, 3, kRemoteDay, 3)}}.dump());
  auto answer = jobs.h.call("sync_compare", R"({"siteId":"s1"})");
  ASSERT_TRUE(answer.ok()) << answer.error();
  Statuses got;
  for (const auto& row : json::parse(*answer)) got.emplace_back(row["rel"], row["status"]);
  // The gap works in one direction. odd/there.txt stays "remoteOnly", because the local folder was
  // read whole and lacks it. odd/new.txt is "incomplete", because the unread line might name it;
  // open/new.txt has no such doubt and is "localOnly".
  EXPECT_EQ(got, (Statuses{{"odd", "unreadable"},
                           {"odd/kept.txt", "probablySame"},
                           {"odd/new.txt", "incomplete"},
                           {"odd/synced.txt", "incomplete"},
                           {"odd/there.txt", "remoteOnly"},
                           {"open/new.txt", "localOnly"},
                           {"open/there.txt", "remoteOnly"}}));
  EXPECT_EQ(FolderRows(*answer),
            (std::vector<std::pair<std::string, std::string>>{
                {"odd", "Ordner unvollständig gelesen: /odd: 1 Zeilen nicht lesbar"}}));
  EXPECT_EQ(json::parse(test::file_text(jobs.h.data_dir() / "sync" / "s1.json"))["odd/synced.txt"],
            Rec(kLocal, 3, kRemoteDay, 3));
}

}  // namespace
}  // namespace sk
