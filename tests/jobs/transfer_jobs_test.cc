// upload and download through the dispatcher against pyftpdlib: trees both ways, the "job"
// and "fs-changed" events, the sync history, a server that allows fewer connections than the
// site asks for, and the job ids of one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixtures/ftp_server.h"
#include "fixtures/small_tmpfs.h"
#include "ftp/pool.h"
#include "job_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::write_file_at;

// Fixture for one site, "s-1", whose remote root is the "www" folder under the server's home. A
// rel such as "css/site.css" therefore names the same file through local() and remote(), and a
// test can prepare or inspect either side on disk without going through FTP.
class TransferJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp keeps the test body from running, so a server that did not start
    // shows up as its own error text and not as a string of failed transfers.
    ASSERT_TRUE(server.running()) << server.error();
    Site site = server.site();
    site.id = "s-1";
    site.remotePath = "/www";
    fs::create_directories(server.home() / "www");
    jobs.add_site(site, server.options().password);
  }
  fs::path local(const std::string& rel) const { return jobs.local.path() / rel; }
  fs::path remote(const std::string& rel) const { return server.home() / "www" / rel; }
  // Several tests also check that this file is absent, as the sign that a job with nothing
  // transferred recorded no sync state.
  fs::path history_file() const { return jobs.h.data_dir() / "sync" / "s-1.json"; }
  // The sorted "dir" values of the fs-changed events of `side`.
  std::vector<std::string> changed_dirs(const std::string& side) const {
    std::vector<std::string> dirs;
    // Duplicates are kept, so the result also counts the events per folder; the sort makes it
    // independent of the order in which the files finished.
    for (const auto& e : jobs.events("fs-changed")) {
      EXPECT_EQ(e["siteId"], "s-1");
      if (e["side"] == side) dirs.push_back(e["dir"]);
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
  }

  // Members are destroyed in reverse order, so the harness goes first, while the server it talks
  // to is still there.
  test::FtpServerProcess server;
  test::JobHarness jobs;
};

TEST_F(TransferJobs, UploadsATreeOnceEachAndWritesTheHistoryByteForByte) {
  write_file_at(local("css/site.css"), "body{}", 1700000001);
  write_file_at(local("css/print.css"), "p{}", 1700000002);
  write_file_at(local("index.html"), "<html>", 1700000003);
  write_file_at(local("css/old.css.twpart"), "partial");
  fs::create_directories(local("empty/inner"));
  // "css/site.css" is selected twice, by itself and through its folder "css". The totals below
  // show it queued once: site.css, print.css and index.html make 3 files with 6 + 3 + 6 = 15
  // bytes.
  const uint64_t id =
      jobs.start("upload", test::rels_args("s-1", {"css", "index.html", "css/site.css"}));
  ASSERT_EQ(id, 1u);
  auto final_text = jobs.final_event(id);
  ASSERT_TRUE(final_text);
  // The payload is compared as text, not as parsed JSON, so key order, spacing and the empty
  // arrays are part of what this test pins down.
  EXPECT_EQ(*final_text,
            R"({"id":1,"siteId":"s-1","label":"Hochladen: 3 Elemente","state":"done",)"
            R"("scanning":false,"scanDir":"","total":3,"done":3,"failed":0,"bytes":15,)"
            R"("current":[],"errors":[]})");
  EXPECT_EQ(file_text(remote("css/site.css")), "body{}");
  EXPECT_EQ(file_text(remote("css/print.css")), "p{}");
  EXPECT_EQ(file_text(remote("index.html")), "<html>");
  EXPECT_FALSE(fs::exists(remote("empty")));
  EXPECT_FALSE(fs::exists(remote("css/old.css.twpart")));
  // One event per uploaded file, naming its folder: "" for index.html and "css" once for each of
  // the two style sheets.
  EXPECT_EQ(changed_dirs("remote"), (std::vector<std::string>{"", "css", "css"}));
  // The times passed to write_file_at above come back as "lm". After an upload "rm" is null,
  // whereas the download test below finds the server's time there. Entries are sorted by path, so
  // the file's bytes do not depend on which upload ended first.
  EXPECT_EQ(file_text(history_file()),
            R"({"css/print.css":{"lm":1700000002,"ls":3,"rm":null,"rs":3},)"
            R"("css/site.css":{"lm":1700000001,"ls":6,"rm":null,"rs":6},)"
            R"("index.html":{"lm":1700000003,"ls":6,"rm":null,"rs":6}})");
}

TEST_F(TransferJobs, EveryEventOfAJobCarriesTheKeysInOrderAndTheLastIsFinal) {
  write_file_at(local("css/site.css"), "body{}");
  const uint64_t id = jobs.start("upload", test::rels_args("s-1", {"css/site.css"}));
  ASSERT_TRUE(jobs.final_event(id));
  auto events = jobs.events("job");
  ASSERT_FALSE(events.empty());
  const std::vector<std::string> keys = {"id",       "siteId",  "label",   "state",
                                         "scanning", "scanDir", "total",   "done",
                                         "failed",   "bytes",   "current", "errors"};
  // This loop reads the raw payloads because a parsed nlohmann::json object sorts its keys and
  // would hide a wrong order.
  for (const auto& [name, payload] : jobs.h.events->events()) {
    if (name != "job") continue;
    size_t at = 0;
    for (const std::string& key : keys) {
      // The search resumes at the previous key's position, so a key that stands too early is not
      // found. The colon in the pattern keeps values out: the state "done" is followed by a comma
      // and cannot pass for the key "done".
      const size_t found = payload.find("\"" + key + "\":", at);
      ASSERT_NE(found, std::string::npos) << key << " in " << payload;
      at = found;
    }
  }
  // With a single selection the label carries the bare file name without its folder; with several,
  // as in the test above, it carries their number.
  EXPECT_EQ(events.front()["label"], "Hochladen: site.css");
  // Written as i + 1 < size() so that the last event is left out without subtracting from an
  // unsigned size.
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_TRUE(events[i]["state"] == "scan" || events[i]["state"] == "running") << events[i];
  }
  EXPECT_EQ(events.back()["state"], "done");
}

TEST_F(TransferJobs, DownloadsATreeAndRecordsTheServerTimes) {
  // Recent times, which a Unix listing gives to the minute.
  const time_t listed = (::time(nullptr) - 3600) / 60 * 60;
  // The integer division dropped the seconds from the time: 1700000061, for instance, becomes
  // 1700000040. Without that, the exact comparison with "rm" at the end would fail whenever the
  // clock was not on a full minute.
  write_file_at(remote("a.txt"), "alpha", listed);
  write_file_at(remote("sub/deeper/b.txt"), "beta!", listed - 120);
  // Present on the server but skipped by the folder walk, so the totals below count two files of
  // five bytes each.
  write_file_at(remote("node_modules/skip.js"), "x");
  write_file_at(local("a.txt"), "old");
  // The empty rel selects the whole site root.
  auto final_event = jobs.run_job("download", test::rels_args("s-1", {""}));
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done") << *final_event;
  EXPECT_EQ((*final_event)["total"], 2);
  EXPECT_EQ((*final_event)["bytes"], 10);
  EXPECT_EQ(file_text(local("a.txt")), "alpha");
  EXPECT_EQ(file_text(local("sub/deeper/b.txt")), "beta!");
  EXPECT_FALSE(fs::exists(local("node_modules")));
  EXPECT_FALSE(fs::exists(local("a.txt.twpart")));
  // "sub" gets no event although it had to be created: the events name the folders that received a
  // file.
  EXPECT_EQ(changed_dirs("local"), (std::vector<std::string>{"", "sub/deeper"}));
  auto history = nlohmann::json::parse(file_text(history_file()));
  EXPECT_EQ(history["a.txt"]["rm"], listed);
  EXPECT_EQ(history["a.txt"]["rs"], 5);
  EXPECT_EQ(history["sub/deeper/b.txt"]["rm"], listed - 120);
}

// Large enough for the write-back started behind the data to run several times, and to end
// part-way into a step; every 8 KiB chunk differs, so a chunk written twice, late or not at
// all would show.
TEST_F(TransferJobs, ADownloadOfManyWriteBackStepsArrivesByteForByte) {
  std::string bytes;
  const size_t size = (size_t(20) << 20) + 12345;
  bytes.reserve(size);
  // The loop may run past the wanted size by part of a number, and the resize below trims it to
  // exactly 20 MiB + 12345 bytes.
  for (size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i * 2654435761u) + ",";
  bytes.resize(size);
  write_file_at(remote("big.bin"), bytes);
  auto final_event = jobs.run_job("download", test::rels_args("s-1", {"big.bin"}));
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done") << *final_event;
  EXPECT_EQ((*final_event)["bytes"], size);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 20 MiB strings on a failure.
  EXPECT_TRUE(file_text(local("big.bin")) == bytes) << "the download differs from the served file";
  EXPECT_FALSE(fs::exists(local("big.bin.twpart")));
}

TEST_F(TransferJobs, ADownloadOfAFolderAndAFileInsideItFetchesTheFileOnce) {
  write_file_at(remote("docs/x.txt"), "x");
  write_file_at(remote("docs/y.txt"), "y");
  // The slashes around the first rel must be stripped before it can be recognised as the file
  // already covered by "docs"; otherwise the total would be 3.
  auto final_event = jobs.run_job("download", test::rels_args("s-1", {"/docs/x.txt/", "docs"}));
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done");
  EXPECT_EQ((*final_event)["total"], 2);
  EXPECT_EQ((*final_event)["label"], "Herunterladen: 2 Elemente");
  EXPECT_EQ(file_text(local("docs/x.txt")), "x");
  EXPECT_EQ(file_text(local("docs/y.txt")), "y");
}

// An item the page listed but that is gone when the job looks is a failed file of the job,
// with the server's or the system's own text, on either side.
TEST_F(TransferJobs, AnItemGoneSinceItWasListedIsAFailedFileOfTheJob) {
  struct Case {
    const char* command;
    const char* error_start;
  };
  const std::string gone = local("nothing").string();
  // The upload has to stay last: the check after the loop reads the final event of the last job
  // run.
  const Case cases[] = {
      {"download", "nothing: Server meldet: 550 "},
      {"upload", "nothing: Lokaler Dateifehler: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto final_event = jobs.run_job(c.command, test::rels_args("s-1", {"nothing"}));
    ASSERT_TRUE(final_event);
    EXPECT_EQ((*final_event)["state"], "error");
    EXPECT_EQ((*final_event)["total"], 1);
    EXPECT_EQ((*final_event)["done"], 0);
    EXPECT_EQ((*final_event)["failed"], 1);
    ASSERT_EQ((*final_event)["errors"].size(), 1u);
    const std::string line = (*final_event)["errors"][0];
    // rfind with position 0 is a prefix test. The rest of the line is left open here, since the
    // server words its own part.
    EXPECT_EQ(line.rfind(c.error_start, 0), 0u) << line;
  }
  EXPECT_EQ(jobs.events("job").back()["errors"][0],
            "nothing: Lokaler Dateifehler: " + gone + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(history_file()));
}

// "{name}.twpart" would pass the 255-byte limit of a name: the partial file takes a short
// hidden name of its own, and the download arrives whole with nothing left beside it.
TEST_F(TransferJobs, AFileWithA250ByteNameDownloads) {
  // 246 + 4 gives 250 bytes, which is a valid name, but the 7 bytes of ".twpart" would make it
  // 257.
  const std::string name = std::string(246, 'n') + ".txt";
  write_file_at(remote("deep/" + name), "long named");
  auto final_event =
      jobs.run_job("download", R"({"siteId":"s-1","rels":["deep/)" + name + R"("]})");
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done") << *final_event;
  EXPECT_EQ(file_text(local("deep/" + name)), "long named");
  EXPECT_EQ(test::file_names(local("deep")), std::vector<std::string>{name});
}

// A full local disk is the file's own local error, with its path and the system's text; the
// job tries it once and goes on with the next file.
TEST(TransferJobsOnAFullDisk, NoSpaceIsALocalErrorOfThatFileAndTheNextStillArrives) {
  test::SmallTmpfs disk(128 * 1024);
  SK_REQUIRE_SMALL_TMPFS(disk);
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::JobHarness jobs;
  Site site = server.site();
  site.id = "s-1";
  // One connection makes the files go one after the other, the big one first. With more, the small
  // file could arrive before the disk fills and would not show that the job goes on after the
  // error.
  site.connections = 1;
  site.localPath = (disk.path() / "site").string();
  fs::create_directories(site.localPath);
  jobs.add_site(site, server.options().password);
  write_file_at(server.home() / "a-big.bin", std::string(1 << 20, 'b'));
  write_file_at(server.home() / "b-small.txt", "small");
  auto final_event = jobs.run_job("download", test::rels_args("s-1", {"a-big.bin", "b-small.txt"}));
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "error");
  EXPECT_EQ((*final_event)["done"], 1);
  EXPECT_EQ((*final_event)["failed"], 1);
  // The message names the destination path, not the partial file that was being written when space
  // ran out.
  EXPECT_EQ((*final_event)["errors"],
            nlohmann::json::array({"a-big.bin: Lokaler Dateifehler: " + site.localPath +
                                   "/a-big.bin: No space left on device (os error 28)"}));
  EXPECT_EQ(file_text(fs::path(site.localPath) / "b-small.txt"), "small");
  // The partial data of the big file must be gone as well, or the small file would not be the sole
  // entry.
  EXPECT_EQ(test::file_names(site.localPath), std::vector<std::string>{"b-small.txt"});
}

TEST_F(TransferJobs, AFolderThatCannotBeMadeIsALocalErrorOfItsFileAlone) {
  write_file_at(local("blocker"), "a file where a folder must go");
  write_file_at(remote("blocker/x.txt"), "x");
  write_file_at(remote("y.txt"), "y");
  auto final_event = jobs.run_job("download", test::rels_args("s-1", {"blocker", "y.txt"}));
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "error");
  EXPECT_EQ((*final_event)["done"], 1);
  EXPECT_EQ((*final_event)["failed"], 1);
  // The error line starts with the file's rel, but the path in it is that of the blocking
  // "blocker", where the folder could not be made.
  EXPECT_EQ((*final_event)["errors"],
            nlohmann::json::array({"blocker/x.txt: Lokaler Dateifehler: " +
                                   local("blocker").string() + ": Not a directory (os error 20)"}));
  EXPECT_EQ(file_text(local("y.txt")), "y");
  EXPECT_EQ(file_text(local("blocker")), "a file where a folder must go");
}

TEST_F(TransferJobs, EmptySelectionsAndEmptyFoldersEndDoneWithNothingQueued) {
  // Two ways to have nothing to do: no selection at all, and a selected folder without files. Both
  // count as success, not as an error.
  for (const std::string& rels : {std::string("[]"), std::string(R"(["empty"])")}) {
    fs::create_directories(local("empty"));
    auto final_event = jobs.run_job("upload", R"({"siteId":"s-1","rels":)" + rels + "}");
    ASSERT_TRUE(final_event) << rels;
    EXPECT_EQ((*final_event)["state"], "done") << rels;
    EXPECT_EQ((*final_event)["total"], 0) << rels;
  }
  EXPECT_EQ(jobs.events("job").back()["label"], "Hochladen: empty");
  EXPECT_FALSE(fs::exists(history_file()));
}

TEST_F(TransferJobs, JobIdsCountUpAndAFailedLookupTakesNone) {
  auto missing = jobs.h.call("upload", test::rels_args("nope", {}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Site nicht gefunden");
  // The id is 1 although a call came before it, so a lookup that fails uses up no number. Uploads
  // and downloads share one count.
  EXPECT_EQ(jobs.start("upload", test::rels_args("s-1", {})), 1u);
  EXPECT_EQ(jobs.start("download", test::rels_args("s-1", {})), 2u);
  EXPECT_EQ(jobs.start("upload", test::rels_args("s-1", {})), 3u);
  // Waits for all three jobs to end, so none is still running when the fixture is torn down.
  for (uint64_t id : {1u, 2u, 3u}) EXPECT_TRUE(jobs.final_event(id)) << id;
}

TEST_F(TransferJobs, ASiteWithoutAUsableFolderStartsNoJob) {
  Site site = server.site();
  site.id = "s-2";
  site.localPath = "relative/folder";
  jobs.add_site(site, "");
  // The bad folder is reported in the answer to the command itself, so there is no job and no
  // event to wait for; the next start below still gets id 1.
  auto answer = jobs.h.call("upload", test::rels_args("s-2", {""}));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "Ordner nicht gefunden: relative/folder");
  EXPECT_EQ(jobs.start("upload", test::rels_args("s-1", {})), 1u);
}

TEST_F(TransferJobs, CancelCommandsAnswerNullAndCheckTheirArgument) {
  // No job has this id. Cancelling is accepted all the same, so a caller need not know whether the
  // job has already ended.
  EXPECT_EQ(*jobs.h.call("cancel_job", R"({"id":42})"), "null");
  EXPECT_EQ(*jobs.h.call("cancel_all_jobs", "{}"), "null");
  auto missing = jobs.h.call("cancel_job", "{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "invalid args `id` for command `cancel_job`: command cancel_job missing required key "
            "id");
}

class TransferJobsLimited : public ::testing::Test {
 protected:
  test::FtpServerProcess server{test::FtpServerOptions{"stage", "s3cret-pass", 2}};
  test::JobHarness jobs;
};

TEST_F(TransferJobsLimited, AServerAllowingFewerConnectionsStillGetsEveryFile) {
  ASSERT_TRUE(server.running()) << server.error();
  Site site = server.site();
  site.id = "s-1";
  // Six connections asked for against a server limit of two. Refused connections must not turn
  // into failed files, hence the checks for 12 done and 0 failed.
  site.connections = 6;
  jobs.add_site(site, server.options().password);
  for (int i = 0; i < 12; ++i) {
    write_file_at(jobs.local.path() / ("f" + std::to_string(i) + ".txt"), std::string(1000, 'x'));
  }
  auto final_event = jobs.run_job("upload", test::rels_args("s-1", {""}));
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done") << *final_event;
  EXPECT_EQ((*final_event)["done"], 12);
  EXPECT_EQ((*final_event)["failed"], 0);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(fs::file_size(server.home() / ("f" + std::to_string(i) + ".txt")), 1000u) << i;
  }
  auto pool = site_pool(*jobs.h.state().pools, "s-1");
  // The pool's fields are read under its lock, as they are shared with the threads that use the
  // connections.
  MutexLock hold(pool->lock);
  EXPECT_NE(pool->cap, 0u);  // the refusals taught the pool a limit
}

}  // namespace
}  // namespace sk
