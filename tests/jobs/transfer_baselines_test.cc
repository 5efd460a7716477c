// Jobs against a throttled pyftpdlib, where a test can act while a transfer still runs: an
// edit made in the middle of a job is never recorded as in sync (the next comparison offers
// it for upload), a cancel changes no server file beyond the ones in flight, and a large
// upload counts its bytes as they go and ends soon after a cancel in its middle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "fixtures/eventually.h"
#include "fixtures/ftp_server.h"
#include "job_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::file_text;
using test::write_file_at;

// Bytes per second on each data connection. The server counts them per second, so a transfer
// may burst to twice the rate before it is held back: the slow file is four times the rate.
constexpr int kRate = 32 * 1024;
const std::string kSlow(4 * kRate, 's');  // two seconds or more on the wire

// Waits up to 20 s for `done`, polling every 10 ms.
bool wait_for(const std::function<bool()>& done) {
  return test::eventually(done, std::chrono::seconds(20), std::chrono::milliseconds(10));
}

time_t mtime_of(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
}

// How the user edits a file while the job runs.
struct Edit {
  const char* name;
  std::function<void(const fs::path&)> apply;
};

const Edit kEdits[] = {
    {"new content",
     [](const fs::path& p) { write_file_at(p, "first, then edited", ::time(nullptr)); }},
    {"same size, new time",
     [](const fs::path& p) { write_file_at(p, "FIRST", mtime_of(p) + 3600); }},
};

class TransferBaselines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    fs::create_directories(server.home() / "www");
  }
  // The site "s-1" on the throttled server with `connections`: one worker each. With one, the
  // files go one after the other in the order queued; with more, one connection stays free
  // for browsing and the last worker waits for a transfer connection.
  void add_site(uint8_t connections) {
    Site site = server.site();
    site.id = "s-1";
    site.remotePath = "/www";
    site.connections = connections;
    jobs.add_site(site, server.options().password);
  }
  fs::path local(const std::string& rel) const { return jobs.local.path() / rel; }
  fs::path remote(const std::string& rel) const { return server.home() / "www" / rel; }
  bool job_running() {
    MutexLock hold(jobs.h.state().jobs->lock);
    return !jobs.h.state().jobs->running.empty();
  }
  // The status the comparison gives `rel`.
  std::string compared(const std::string& rel) {
    auto answer = jobs.h.call("sync_compare", R"({"siteId":"s-1"})");
    if (!answer.ok()) return "error: " + answer.error();
    for (const auto& row : nlohmann::json::parse(*answer)) {
      if (row["rel"] == rel) return row["status"];
    }
    return "<no row>";
  }
  // Starts `command` with `args`, applies `edit` to "a.txt" once `a_done` holds while the job
  // still runs, and answers the job's final state.
  std::string run_with_edit(const std::string& command, const std::string& args,
                            const std::function<bool()>& a_done, const Edit& edit) {
    const uint64_t id = jobs.start(command, args);
    EXPECT_TRUE(wait_for(a_done)) << "a.txt was not transferred";
    edit.apply(local("a.txt"));
    EXPECT_TRUE(job_running()) << "the job ended before the edit: the case proves nothing";
    auto final_event = jobs.final_json(id);
    if (!final_event) return "<no end>";
    return (*final_event)["state"];
  }

  test::FtpServerProcess server{test::FtpServerOptions{"stage", "s3cret-pass", 0, kRate}};
  test::JobHarness jobs;
};

TEST_F(TransferBaselines, AnEditAfterItsUploadIsOfferedForUploadNext) {
  add_site(1);
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.name);
    write_file_at(local("a.txt"), "first");
    write_file_at(local("z.bin"), kSlow);
    fs::remove(remote("a.txt"));
    fs::remove(remote("z.bin"));
    const std::string state = run_with_edit(
        "upload", R"({"siteId":"s-1","rels":["a.txt","z.bin"]})",
        [&] { return file_text(remote("a.txt")) == "first" && fs::exists(remote("z.bin")); }, edit);
    EXPECT_EQ(state, "done");
    EXPECT_EQ(compared("a.txt"), "upload");
    EXPECT_EQ(compared("z.bin"), "same");
  }
}

TEST_F(TransferBaselines, AnEditAfterItsDownloadIsOfferedForUploadNext) {
  add_site(1);
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.name);
    write_file_at(remote("a.txt"), "first");
    write_file_at(remote("z.bin"), kSlow);
    fs::remove(local("a.txt"));
    fs::remove(local("z.bin"));
    const std::string state = run_with_edit(
        "download", R"({"siteId":"s-1","rels":["a.txt","z.bin"]})",
        [&] { return file_text(local("a.txt")) == "first" && fs::exists(local("z.bin.twpart")); },
        edit);
    EXPECT_EQ(state, "done");
    EXPECT_EQ(compared("a.txt"), "upload");
    EXPECT_EQ(compared("z.bin"), "same");
  }
}

// An edit while the file itself is on the wire: what the server got may be neither version,
// so the upload hands over no baseline and the comparison never calls the file the same.
TEST_F(TransferBaselines, AnEditWhileTheFileIsSentRecordsNoBaseline) {
  add_site(1);
  write_file_at(local("z.bin"), kSlow);
  const uint64_t id = jobs.start("upload", R"({"siteId":"s-1","rels":["z.bin"]})");
  ASSERT_TRUE(wait_for([&] { return fs::exists(remote("z.bin")); }));
  write_file_at(local("z.bin"), std::string(kSlow.size(), 'e'), mtime_of(local("z.bin")) + 60);
  ASSERT_TRUE(job_running());
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "done");
  EXPECT_FALSE(fs::exists(jobs.h.data_dir() / "sync" / "s-1.json"));
  EXPECT_NE(compared("z.bin"), "same");
}

// Four workers, three transfer slots: while three uploads run, the fourth worker waits for a
// connection. After the cancel it must not send its STOR, which would empty a server file
// the user never saw transferring.
TEST_F(TransferBaselines, ACancelChangesNoServerFileBeyondTheOnesInFlight) {
  add_site(4);
  std::vector<std::string> rels;
  for (int i = 0; i < 6; ++i) {
    const std::string rel = "f" + std::to_string(i) + ".bin";
    write_file_at(local(rel), kSlow);
    write_file_at(remote(rel), "old " + rel);
    rels.push_back(rel);
  }
  auto changed = [&] {
    std::set<std::string> out;
    for (const std::string& rel : rels) {
      if (file_text(remote(rel)) != "old " + rel) out.insert(rel);
    }
    return out;
  };
  const uint64_t id = jobs.start("upload", R"({"siteId":"s-1","rels":[""]})");
  ASSERT_TRUE(wait_for([&] { return changed().size() == 3; })) << changed().size();
  const std::set<std::string> in_flight = changed();
  EXPECT_EQ(*jobs.h.call("cancel_job", R"({"id":)" + std::to_string(id) + "}"), "null");
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_EQ((*final_event)["state"], "cancelled");
  EXPECT_EQ(changed(), in_flight);
}

// The upload hands the file to the socket step by step, counting what went out, so while the
// server takes it slowly the count stays near what the server has (never the whole file at
// once); a cancel then ends the job within a wait of the socket, and the server keeps what
// arrived, as after any upload cut off part-way.
TEST_F(TransferBaselines, ACancelInTheMiddleOfALargeUploadEndsItSoonAndLeavesWhatArrived) {
  add_site(1);
  const std::string big(4 << 20, 'b');  // far more than the socket buffers hold
  write_file_at(local("big.bin"), big);
  const uint64_t id = jobs.start("upload", R"({"siteId":"s-1","rels":["big.bin"]})");
  auto counted = [&] {
    uint64_t most = 0;
    for (const auto& e : jobs.events("job")) most = std::max(most, e["bytes"].get<uint64_t>());
    return most;
  };
  auto arrived = [&] {
    std::error_code ec;
    const auto size = fs::file_size(remote("big.bin"), ec);
    return ec ? 0 : size;
  };
  ASSERT_TRUE(wait_for([&] { return counted() > 0 && arrived() > 0; }));
  EXPECT_LT(counted(), big.size() / 2);

  const auto cancelled_at = Clock::now();
  EXPECT_EQ(*jobs.h.call("cancel_job", R"({"id":)" + std::to_string(id) + "}"), "null");
  auto final_event = jobs.final_json(id);
  ASSERT_TRUE(final_event);
  EXPECT_LT(Clock::now() - cancelled_at, std::chrono::seconds(3));
  EXPECT_EQ((*final_event)["state"], "cancelled");
  EXPECT_EQ((*final_event)["errors"].size(), 0u);
  EXPECT_GT(arrived(), 0u);
  EXPECT_LT(arrived(), big.size());
}

}  // namespace
}  // namespace sk
