/*
 * Checks the sync history of a site, one JSON file that maps each path to the state both sides had
 * after their last sync. Most tests put raw text into that file, run one operation on it and
 * compare the resulting bytes, so the written format is fixed here as well. Job updates, pruning
 * and free changes all load the stored records, alter them and save them again, using a lock that
 * the caller passes in. For downloads a disk sync comes before the save. The last tests cover
 * parsing and writing without any file.
 */
#include "sync/sync_history.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <fstream>
#include <thread>

#include "core/file_write.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Kind = HistoryUpdate::Kind;

// Keeps the history under `data` and the site's own files under `local`, so a test can check that
// nothing was written to one without disturbing the other.
class SyncHistoryFile : public ::testing::Test {
 protected:
  SyncHistoryFile() {
    site.id = "site-1";
    site.localPath = local.path().string();
  }
  // A local file with `content` and the modification time `mtime`.
  void local_file(const std::string& rel, const std::string& content, time_t mtime) {
    fs::create_directories((local.path() / rel).parent_path());
    std::ofstream(local.path() / rel, std::ios::binary) << content;
    // utimes takes the access time first and the modification time second.
    struct timeval times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimes((local.path() / rel).c_str(), times), 0);
  }
  fs::path file() const { return data.path() / "sync" / "site-1.json"; }
  void write_history(const std::string& text) {
    fs::create_directories(file().parent_path());
    // The temporary stream closes at the end of the statement, so the text is complete before the
    // next call reads the file.
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string history_text() { return read_file(file()).value(); }
  // Records with `sync` standing in for the disk (a seam that answers success by default).
  std::vector<std::string> record(
      const std::vector<HistoryUpdate>& updates,
      const SyncFileSystem& sync = [](const std::string&) -> Status { return {}; }) {
    // Failures arrive through the callback, not as a return value, so an empty list means that the
    // records were saved without trouble.
    std::vector<std::string> errors;
    record_sync_history(
        data.path(), lock, site, updates, [&](const std::string& e) { errors.push_back(e); }, sync);
    return errors;
  }
  // Only the time varies. The name "x" never reaches a record, since the path comes from the
  // update and the sizes come from the stamp.
  static FileEntry listed(int64_t mtime) { return FileEntry{"x", false, 1, mtime, false}; }
  // The device tells file systems apart. With the default, all stamps lie on the same one, so
  // several downloads need a single sync.
  static FileStamp stamp(int64_t mtime, uint64_t size, uint64_t device = 7) {
    return FileStamp{mtime, size, device};
  }
  // An upload has no listing entry and so no server time, which is why its record gets rm null.
  static HistoryUpdate uploaded(const std::string& rel, std::optional<FileStamp> s) {
    return {Kind::Uploaded, rel, std::nullopt, s};
  }
  static HistoryUpdate downloaded(const std::string& rel, std::optional<FileEntry> e,
                                  std::optional<FileStamp> s) {
    return {Kind::Downloaded, rel, e, s};
  }
  static HistoryUpdate forget(const std::string& rel) {
    return {Kind::Forget, rel, std::nullopt, std::nullopt};
  }

  test::TempDir data;
  test::TempDir local;
  Mutex lock;
  Site site;
};

TEST_F(SyncHistoryFile, AnUploadIsWrittenByteForByte) {
  EXPECT_TRUE(record({uploaded("css/site.css", stamp(1700000000, 6))}).empty());
  // The one size in the stamp fills both ls and rs, because after a transfer both sides hold the
  // same bytes.
  EXPECT_EQ(history_text(), R"({"css/site.css":{"lm":1700000000,"ls":6,"rm":null,"rs":6}})");
  // Nothing else may stay behind in the folder, such as a temporary file from the save.
  EXPECT_EQ(test::file_names(file().parent_path()), std::vector<std::string>{"site-1.json"});
}

// The baseline is the file as its transfer left it: an edit made later in the job, or a file
// gone by the end of it, does not change what is recorded.
TEST_F(SyncHistoryFile, TheStampOfTheTransferIsRecordedNotTheFileAtTheEnd) {
  local_file("edited.txt", "edited after its transfer", 1700009999);
  // On disk edited.txt now has 25 bytes and a later time, and gone.txt was never created. The
  // records still take 3 and 4 bytes and the times from the stamps.
  record({uploaded("edited.txt", stamp(1700000000, 3)),
          downloaded("gone.txt", listed(1600000000), stamp(1700000001, 4))});
  EXPECT_EQ(history_text(), R"({"edited.txt":{"lm":1700000000,"ls":3,"rm":null,"rs":3},)"
                            R"("gone.txt":{"lm":1700000001,"ls":4,"rm":1600000000,"rs":4}})");
}

TEST_F(SyncHistoryFile, ADownloadWithAListingEntryRecordsTheServerTime) {
  record({uploaded("a.txt", stamp(1700000000, 3))});
  // The second call replaces the null that the upload left in rm with the listed time. Without an
  // entry, as for "b", rm stays null.
  record({downloaded("a.txt", listed(1600000000), stamp(1700000000, 3)),
          downloaded("b", std::nullopt, stamp(1700000000, 0))});
  EXPECT_EQ(history_text(), R"({"a.txt":{"lm":1700000000,"ls":3,"rm":1600000000,"rs":3},)"
                            R"("b":{"lm":1700000000,"ls":0,"rm":null,"rs":0}})");
}

TEST_F(SyncHistoryFile, WithoutUpdatesNoFileIsCreated) {
  EXPECT_TRUE(record({}).empty());
  // An empty list of updates ends before even the folder is made. The next test shows the
  // contrast: updates that change no record still rewrite the file.
  EXPECT_FALSE(fs::exists(data.path() / "sync"));
}

// An upload whose file changed while it was sent carries no stamp: the old record stays, so
// the next comparison sees the edit.
TEST_F(SyncHistoryFile, UpdatesWithoutAUsableStampKeepTheRecordAndStillRewriteTheFile) {
  write_history(R"({"changed.txt":[1,2,3,4]})");
  // A time before 1970, here -100, is as unusable as no stamp at all, so old.txt gets no record.
  record({uploaded("changed.txt", std::nullopt), uploaded("old.txt", stamp(-100, 1)),
          downloaded("new.txt", listed(5), std::nullopt)});
  EXPECT_EQ(history_text(), R"({"changed.txt":{"lm":1,"ls":2,"rm":3,"rs":4}})");
  write_history(" [ ] ");  // not an object: reads as empty
  record({uploaded("missing.txt", std::nullopt)});
  EXPECT_EQ(history_text(), "{}");
}

TEST_F(SyncHistoryFile, ForgetRemovesOnlyThatPathAndTheLaterUpdateDecides) {
  write_history(R"({"img":[1,1,null,1],"img/a.png":[1,2,3,4],"b.txt":[5,5,5,5]})");
  // The updates apply in order. b.txt first gets rm 42 from the download, is then forgotten and at
  // last recorded anew by the upload, so it ends with rm null. Forgetting "img" removes that exact
  // path only and leaves "img/a.png", unlike the pruning below.
  record({forget("img"), downloaded("b.txt", listed(42), stamp(1700000000, 3)), forget("b.txt"),
          uploaded("b.txt", stamp(1700000000, 3))});
  EXPECT_EQ(history_text(), R"({"b.txt":{"lm":1700000000,"ls":3,"rm":null,"rs":3},)"
                            R"("img/a.png":{"lm":1,"ls":2,"rm":3,"rs":4}})");
}

TEST_F(SyncHistoryFile, ACutOffFileHoldsOnlyTheNewRecordsAfterTheNextJob) {
  // The record of old.txt is complete, yet it is not rescued: a file that does not parse as a
  // whole counts as empty.
  write_history(R"({"old.txt":{"lm":1,"ls":2,"rm":3,"rs":4},"other.txt":{"lm":1,"l)");
  record({uploaded("new.txt", stamp(1700000000, 0))});
  EXPECT_EQ(history_text(), R"({"new.txt":{"lm":1700000000,"ls":0,"rm":null,"rs":0}})");
}

TEST_F(SyncHistoryFile, AFailedSaveIsReportedAsAJobError) {
  // A plain file named "sync" makes it impossible to create the folder. Unlike withdrawn
  // permissions, this also fails for a root user.
  std::ofstream(data.path() / "sync") << "a file where the folder belongs";
  auto errors = record({uploaded("a.txt", stamp(1700000000, 1))});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Sync-Historie: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("(os error "), std::string::npos) << errors[0];
}

// The disk seam sees one sync per file system that holds a download, each before the history
// file names any download; uploads and forgets need none.
TEST_F(SyncHistoryFile, DownloadsAreSyncedToDiskBeforeTheHistoryNamesThem) {
  struct Case {
    std::vector<HistoryUpdate> updates;
    std::vector<std::string> synced;  // the folders handed to the seam, in order
    const char* why;
  };
  const std::string root = local.path().string();
  // The folder passed on is that of the first download on each device. In the third case devices 7
  // and 9 each get a sync, while device 11 gets none because it holds only an upload.
  const std::vector<Case> cases = {
      {{uploaded("a.txt", stamp(1, 1)), forget("b.txt")}, {}, "no download: no sync"},
      {{downloaded("sub/a.txt", listed(1), stamp(1, 1, 7)),
        downloaded("sub/deeper/b.txt", listed(1), stamp(1, 1, 7))},
       {root + "/sub"},
       "one file system: one sync"},
      {{downloaded("a.txt", listed(1), stamp(1, 1, 7)),
        downloaded("mnt/b.txt", listed(1), stamp(1, 1, 9)), uploaded("c.txt", stamp(1, 1, 11))},
       {root, root + "/mnt"},
       "a second file system below the site folder: synced too"},
      {{downloaded("gone.txt", listed(1), std::nullopt)}, {}, "no stamp: nothing to sync"},
  };
  for (const Case& c : cases) {
    // Each case must start without a history file, or the check inside the seam would find the one
    // saved by the case before.
    fs::remove_all(data.path() / "sync");
    std::vector<std::string> synced;
    auto errors = record(c.updates, [&](const std::string& folder) -> Status {
      // The seam runs in the middle of the recording, so this is the moment to see that the save
      // has not happened yet.
      EXPECT_FALSE(fs::exists(file())) << c.why << ": the history was saved before the sync";
      synced.push_back(folder);
      return {};
    });
    EXPECT_TRUE(errors.empty()) << c.why;
    EXPECT_EQ(synced, c.synced) << c.why;
  }
}

TEST_F(SyncHistoryFile, AFailedSyncKeepsTheDownloadsOutOfTheHistory) {
  write_history(R"({"down.txt":[1,2,3,4]})");
  auto errors =
      record({downloaded("down.txt", listed(1), stamp(1700000000, 5)),
              uploaded("up.txt", stamp(1700000000, 2))},
             [](const std::string&) -> Status { return fail("Input/output error (os error 5)"); });
  // The failed sync holds back only the download, whose old record stays. A record of a file that
  // may not have reached the disk could outlive that file after a crash. The upload is saved as
  // usual, because its local file was only read.
  EXPECT_EQ(errors, (std::vector<std::string>{"Sync-Historie: Input/output error (os error 5)"}));
  EXPECT_EQ(history_text(), R"({"down.txt":{"lm":1,"ls":2,"rm":3,"rs":4},)"
                            R"("up.txt":{"lm":1700000000,"ls":2,"rm":null,"rs":2}})");
}

// The other tests replace this function with a seam, so here it runs for real.
TEST(SyncFileSystem, SyncsAnExistingFolderAndGivesTheSystemsTextOtherwise) {
  test::TempDir dir;
  EXPECT_TRUE(sync_file_system(dir.path().string()).ok());
  auto missing = sync_file_system((dir.path() / "missing").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST_F(SyncHistoryFile, AnIdThatCannotNameAFileWritesNothing) {
  // Separators, a colon and an empty id all give an empty path. Loading and saving must cope with
  // that: the save reports success and writes nothing.
  for (const char* id : {"a/b", "a\\b", "a:b", ""}) {
    EXPECT_TRUE(sync_history_path(data.path(), id).empty()) << id;
    SyncHistory h = load_sync_history(data.path(), id);
    // Gives the save something to write, so that the missing folder at the end is not just the
    // result of an empty history.
    h.records["x"] = Rec{1, 1, std::nullopt, 1};
    EXPECT_TRUE(save_sync_history(h).ok());
  }
  EXPECT_FALSE(fs::exists(data.path() / "sync"));
}

TEST_F(SyncHistoryFile, PruningRemovesTheDeletedItemAndEverythingBelowIt) {
  write_history(R"({"img":[1,1,1,1],"img/a.png":[1,1,1,1],"img/x/b.png":[1,1,1,1],)"
                R"("img2/c.png":[1,1,1,1],"a.txt":[1,1,1,1]})");
  // The slashes around "img" are dropped before matching. The item itself and paths that continue
  // with "img/" go, while "img2/c.png" only shares the letters and stays.
  ASSERT_TRUE(prune_sync_history(data.path(), lock, "site-1", "/img/").ok());
  auto left = load_sync_history(data.path(), "site-1").records;
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(left.count("img2/c.png"));
  EXPECT_TRUE(left.count("a.txt"));
}

TEST_F(SyncHistoryFile, PruningSavesAlsoWhenNothingWasRemoved) {
  ASSERT_TRUE(prune_sync_history(data.path(), lock, "site-1", "nothing").ok());
  // There was no file before, so the pruning itself created this empty one.
  EXPECT_EQ(history_text(), "{}");
}

TEST_F(SyncHistoryFile, AChangeWorksOnTheStoredRecordsUnderTheLockAndIsSaved) {
  write_history(R"({"a.txt":[1,2,3,4],"b.txt":[5,6,7,8]})");
  HistoryMap seen;
  // Starts as true so that the test also fails if the callback is never called.
  bool free_meanwhile = true;
  ASSERT_TRUE(change_sync_history(data.path(), lock, "site-1", [&](HistoryMap& records) {
                seen = records;
                // The attempt needs a second thread, because the thread running the callback is
                // the one expected to hold the lock. Joining it inside the callback makes sure
                // that the attempt falls within that time.
                std::thread other([&] {
                  free_meanwhile = lock.try_lock();
                  if (free_meanwhile) lock.unlock();
                });
                other.join();
                records.erase("a.txt");
              }).ok());
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(free_meanwhile);
  EXPECT_EQ(history_text(), R"({"b.txt":{"lm":5,"ls":6,"rm":7,"rs":8}})");
}

struct ParseCase {
  const char* text;
  bool readable;
  const char* why;
};

TEST(ParseSyncHistory, ReadsOnlyWellFormedFiles) {
  // One fault makes the whole file unreadable; no single record is skipped. A path may occur
  // twice, but a member within a record may not, even an unknown one. The two large numbers are
  // 2^63 and 2^64, each one above the highest value of its type.
  const ParseCase cases[] = {
      {R"({})", true, "empty history"},
      {" \n{\"a\":{\"lm\":1,\"ls\":2,\"rm\":3,\"rs\":4}}\t\n", true, "white space around"},
      {R"({"a":{"rs":4,"ls":2,"lm":-5}})", true, "any member order, rm missing, lm negative"},
      {R"({"a":{"lm":1,"ls":2,"rm":null,"rs":4,"x":[{}]}})", true, "unknown member ignored"},
      {R"({"a":[1,2,null,4]})", true, "array form"},
      {R"({"a":[1,2,3,4],"a":[5,6,7,8]})", true, "repeated path: the later wins"},
      {R"({"a":{"lm":1,"ls":2,"rm":3}})", false, "rs missing"},
      {R"({"a":{"lm":1,"lm":1,"ls":2,"rs":4}})", false, "member given twice"},
      {R"({"a":{"lm":1,"ls":2,"rs":4,"x":1,"x":2}})", false, "unknown member given twice"},
      {R"({"a":{"lm":1,"ls":-2,"rs":4}})", false, "negative size"},
      {R"({"a":{"lm":1.0,"ls":2,"rs":4}})", false, "fraction"},
      {R"({"a":{"lm":9223372036854775808,"ls":2,"rs":4}})", false, "lm beyond i64"},
      {R"({"a":{"lm":1,"ls":18446744073709551616,"rs":4}})", false, "ls beyond u64"},
      {R"({"a":{"lm":1,"ls":2,"rm":"3","rs":4}})", false, "rm as text"},
      {R"({"a":[1,2,3]})", false, "array too short"},
      {R"({"a":[1,2,3,4,5]})", false, "array too long"},
      {R"({"a":5})", false, "record not an object"},
      {R"([])", false, "top level not an object"},
      {R"({"a":[1,2,3,4]} x)", false, "text after the value"},
      {R"({"a":[1,2,3,4])", false, "cut off"},
      {"{\"caf\xe9\":[1,2,3,4]}", false, "not UTF-8"},
      {"{\"caf\uEFC3\uEFA9\":[1,2,3,4]}", false, "a path in a second spelling of its bytes"},
  };
  // Only whether the text is readable is checked here; the values read are checked in the next
  // test.
  for (const auto& c : cases)
    EXPECT_EQ(parse_sync_history(c.text).has_value(), c.readable) << c.why;
}

TEST(ParseSyncHistory, AMissingRemoteTimeIsNullAndTheLaterRepeatWins) {
  auto records = parse_sync_history(R"({"a":{"lm":1,"ls":2,"rs":4},"b":[1,1,1,1],"b":[2,2,2,2]})");
  ASSERT_TRUE(records);
  EXPECT_EQ(records->at("a"), (Rec{1, 2, std::nullopt, 4}));
  EXPECT_EQ(records->at("b"), (Rec{2, 2, 2, 2}));
}

TEST(SyncHistoryJson, WritesCompactRecordsWithTheirMembersInOrder) {
  // The records are written in key order, so the path with the quote comes first, and its quote is
  // escaped.
  HistoryMap records{{"b", Rec{-1, 0, 7, 9}}, {"a\"q", Rec{1, 2, std::nullopt, 3}}};
  EXPECT_EQ(sync_history_json(records),
            R"({"a\"q":{"lm":1,"ls":2,"rm":null,"rs":3},"b":{"lm":-1,"ls":0,"rm":7,"rs":9}})");
  EXPECT_EQ(sync_history_json({}), "{}");
}

TEST(SyncHistoryJson, PathsKeepTheirBytesAndUtf8PathsTheirText) {
  // A path outside UTF-8 is stored in the form the page sees; a UTF-8 path as it was before.
  const HistoryMap records{{"J\xe4nner/caf\xe9.html", Rec{1, 2, 3, 4}},
                           {"J\xc3\xa4nner/caf\xc3\xa9.html", Rec{5, 6, 7, 8}}};
  // After the common "J", byte C3 sorts before E4, so the UTF-8 path is written first. The other
  // path has E4 and E9 written as U+EFE4 and U+EFE9, which keeps the file valid UTF-8.
  const std::string text = sync_history_json(records);
  EXPECT_EQ(text,
            "{\"J\xc3\xa4nner/caf\xc3\xa9.html\":{\"lm\":5,\"ls\":6,\"rm\":7,\"rs\":8},"
            "\"J\uEFE4nner/caf\uEFE9.html\":{\"lm\":1,\"ls\":2,\"rm\":3,\"rs\":4}}");
  // Reading the text back gives the original bytes, so the two spellings of the same name stay
  // separate records.
  EXPECT_EQ(parse_sync_history(text), std::optional<HistoryMap>(records));
}

}  // namespace
}  // namespace sk
