// Uploads, downloads and a sync apply over a server that breaks on purpose: dropped control
// and data connections, RETRs cut short (with 226 or 426), refused logins. Whatever the fault,
// every file must end complete and byte-identical or be reported as failed; a failed download
// leaves its target as it was and no ".twpart" file; the sync history changes only for files
// that really arrived. Each case prints its figures on a "[figures]" line.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/fault_ftp_server.h"
#include "jobs/job_fixture.h"
#include "sync/sync_history.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::FaultFtpServer;
using test::FaultSpec;
using test::file_text;
using test::write_file_at;

struct FaultCase {
  const char* name;
  FaultSpec spec;
};

// Names the case in test output (instead of its bytes).
void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fault.name;
}

// A file of one phase: where it must arrive, what it must hold, and what the target held
// before (a failed transfer must leave exactly that).
struct Expected {
  std::string rel;
  std::string content;
  fs::path target;
  std::optional<std::string> before;
};

struct Tally {
  int checked = 0;
  int completed = 0;
  int failed = 0;
  int lost = 0;
};

std::string content_for(int seed, size_t size) {
  std::string s(size, '\0');
  uint32_t x = 2463534242u ^ static_cast<uint32_t>(seed * 7919);
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::optional<std::string> read_if_there(const fs::path& p) {
  if (!fs::exists(p)) return std::nullopt;
  return file_text(p);
}

bool reported(const nlohmann::json& final_event, const std::string& rel) {
  for (const auto& line : final_event["errors"]) {
    const std::string text = line;
    if (text.rfind(rel + ": ", 0) == 0) return true;
  }
  return false;
}

// A failed scan step reports the whole job: its line names none of the job's files.
bool scan_failed(const nlohmann::json& final_event, const std::vector<Expected>& files) {
  for (const auto& line : final_event["errors"]) {
    const std::string text = line;
    bool names_file = false;
    for (const Expected& f : files) names_file = names_file || text.rfind(f.rel + ": ", 0) == 0;
    if (!names_file) return true;
  }
  return false;
}

class Faults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    server = std::make_unique<FaultFtpServer>(GetParam().spec);
    ASSERT_TRUE(server->running()) << server->error();
    Site site;
    site.id = "faulty";
    site.host = "127.0.0.1";
    site.port = server->port();
    site.user = FaultFtpServer::kUser;
    site.passive = true;
    site.connections = 4;
    jobs.add_site(site, FaultFtpServer::kPassword);
  }

  HistoryMap history() { return load_sync_history(jobs.h.data_dir(), "faulty").records; }

  // Runs one job and checks every expected file against what the job reported.
  void run_and_check(const std::string& command, const std::string& args,
                     const std::vector<Expected>& files) {
    const HistoryMap before = history();
    const uint64_t id = jobs.start(command, args);
    auto final_event = jobs.final_json(id);
    ASSERT_TRUE(final_event) << command << " did not end";
    const bool whole_scan_failed = scan_failed(*final_event, files);
    const HistoryMap after = history();
    for (const Expected& f : files) {
      ++tally.checked;
      const auto now = read_if_there(f.target);
      const bool complete = now && *now == f.content;
      const bool failed = reported(*final_event, f.rel) || (!complete && whole_scan_failed);
      const auto was = before.find(f.rel);
      const auto is = after.find(f.rel);
      if (complete && !failed) {
        ++tally.completed;
        ASSERT_NE(is, after.end()) << f.rel << " arrived without a history record";
        EXPECT_EQ(is->second.ls, f.content.size()) << f.rel;
        EXPECT_EQ(is->second.rs, f.content.size()) << f.rel;
      } else if (failed) {
        ++tally.failed;
        EXPECT_EQ(was == before.end(), is == after.end()) << f.rel << ": history changed";
        if (was != before.end() && is != after.end()) {
          EXPECT_EQ(was->second, is->second) << f.rel;
        }
        if (command != "upload" && f.target.native().find(jobs.local.path().native()) == 0) {
          EXPECT_EQ(now, f.before) << f.rel << ": a failed download changed its target";
        }
      } else {
        ++tally.lost;
        ADD_FAILURE() << f.rel << " neither arrived whole nor was reported; job: " << *final_event;
      }
    }
  }

  void expect_no_partial_files() {
    for (const auto& e : fs::recursive_directory_iterator(jobs.local.path())) {
      EXPECT_NE(e.path().extension(), ".twpart") << "left behind: " << e.path();
    }
  }

  std::unique_ptr<FaultFtpServer> server;
  test::JobHarness jobs;
  Tally tally;
};

TEST_P(Faults, EveryFileArrivesWholeOrIsReportedAndTheHistoryRecordsOnlyWhatArrived) {
  const fs::path local = jobs.local.path();
  const fs::path home = server->home();
  std::vector<Expected> up, down;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bin";
    const std::string u = content_for(i, 2000 + (i * 1237) % 28000);
    write_file_at(local / "up" / name, u);
    up.push_back({"up/" + name, u, home / "up" / name, std::nullopt});
    const std::string d = content_for(100 + i, 3000 + (i * 2741) % 26000);
    write_file_at(home / "down" / name, d);
    std::optional<std::string> old;
    if (i % 2 == 0) {
      old = "old " + name;
      write_file_at(local / "down" / name, *old);
    }
    down.push_back({"down/" + name, d, local / "down" / name, old});
  }

  run_and_check("upload", R"({"siteId":"faulty","rels":["up"]})", up);
  run_and_check("download", R"({"siteId":"faulty","rels":["down"]})", down);
  expect_no_partial_files();

  // A sync apply over both directions: changed local files go up, changed server files down.
  std::vector<Expected> synced;
  nlohmann::json uploads = nlohmann::json::array(), downloads = nlohmann::json::array();
  for (int i = 0; i < 24; i += 3) {
    Expected u = up[i];
    u.content = content_for(500 + i, 1500 + i * 700);
    write_file_at(local / u.rel, u.content, 1710000000);
    u.before = read_if_there(u.target);
    uploads.push_back(u.rel);
    synced.push_back(u);
    Expected d = down[i];
    d.content = content_for(700 + i, 2500 + i * 900);
    write_file_at(home / d.rel, d.content);
    d.before = read_if_there(d.target);
    downloads.push_back(d.rel);
    synced.push_back(d);
  }
  const std::string args = R"({"siteId":"faulty","uploads":)" + uploads.dump() +
                           R"(,"downloads":)" + downloads.dump() + "}";
  run_and_check("sync_apply", args, synced);
  expect_no_partial_files();

  std::cout << "[figures] faults " << GetParam().name << ": injected " << server->injected_total()
            << ", files checked " << tally.checked << ", complete " << tally.completed
            << ", reported failed " << tally.failed << ", files lost " << tally.lost << std::endl;
  EXPECT_GT(server->injected_total(), 0) << "no fault was injected";
  EXPECT_EQ(tally.lost, 0);
}

const FaultCase kCases[] = {
    {"StorDropData", {{"stor-drop-data=3"}, 0}},
    {"StorDropControl", {{"stor-drop-control=4"}, 0}},
    {"RetrDropData", {{"retr-drop-data=3"}, 0}},
    {"RetrDropControl", {{"retr-drop-control=4"}, 0}},
    {"RetrTruncatedWith226", {{"retr-truncate=3"}, 0}},
    {"ListDropControl", {{"list-drop-control=2"}, 0}},
    {"RefusedAfterSixLogins", {{"stor-drop-control=5", "retr-drop-control=5"}, 6}},
    {"AllAtOnce",
     {{"retr-truncate=5", "stor-drop-data=5", "list-drop-control=7", "stor-drop-control=7",
       "retr-drop-control=7"},
      0}},
};

INSTANTIATE_TEST_SUITE_P(Server, Faults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sk
