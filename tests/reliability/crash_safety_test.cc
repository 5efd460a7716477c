// A back end killed with SIGKILL in the middle of a save leaves every file old or new, never
// cut off: the site list ("sites.json", through the headless host's site_save), an editor
// file (the host's file_write) and a sync history file (save_sync_history in a child
// process). Each is tried many times with a random kill point; STAGEKEEPER_CRASH_ROUNDS sets
// how many (150 by default; a few hundred by hand).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "core/file_write.h"
#include "fixtures/host_process.h"
#include "fixtures/temp_dir.h"
#include "sites/site_list.h"
#include "sync/sync_history.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int rounds() {
  const char* env = std::getenv("STAGEKEEPER_CRASH_ROUNDS");
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 150;
}

std::mt19937& rng() {
  static std::mt19937 engine(std::random_device{}());
  return engine;
}

// A point in [0, span) to kill at.
std::chrono::microseconds kill_point(std::chrono::microseconds span) {
  std::uniform_int_distribution<long> d(0, std::max<long>(1, span.count()));
  return std::chrono::microseconds(d(rng()));
}

// True when a temporary file named with `marker` is in `dir`; removes them all, so the next
// round counts only its own.
bool take_temp_files(const fs::path& dir, const std::string& marker) {
  bool found = false;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().find(marker) == std::string::npos) continue;
    found = true;
    fs::remove(e.path());
  }
  return found;
}

struct Figures {
  int runs = 0;
  int cut_mid_write = 0;  // a temporary file was left: the kill landed inside a save
  int cut_off = 0;
};

void print(const char* what, const Figures& f) {
  std::cout << "[figures] crash safety " << what << ": kills " << f.runs << ", inside a write "
            << f.cut_mid_write << ", files cut off " << f.cut_off << std::endl;
}

// The host with its data under `xdg`; `lines` are sent at once, and the host is killed at a
// random point within `span` after its start. Answers how long the host took when `span` is
// zero and it was left to finish.
std::chrono::microseconds run_host(const fs::path& xdg, const std::vector<std::string>& lines,
                                   std::chrono::microseconds span) {
  const auto start = Clock::now();
  test::HostProcess host({"XDG_DATA_HOME=" + xdg.string()});
  for (const std::string& line : lines) host.send_line(line);
  if (span.count() == 0) {
    EXPECT_EQ(host.finish(), 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  }
  std::this_thread::sleep_until(start + kill_point(span));
  return {};  // the destructor kills the host
}

std::vector<Site> many_sites(const std::string& local, int tag) {
  std::vector<Site> sites;
  for (int i = 0; i < 3000; ++i) {
    Site s;
    s.id = "site-" + std::to_string(i);
    s.name = "Site " + std::to_string(i) + " version " + std::to_string(tag);
    s.host = "ftp" + std::to_string(i) + ".example.invalid";
    s.user = "user" + std::to_string(i);
    s.localPath = local;
    s.remotePath = "/htdocs/" + std::string(100, 'r');
    sites.push_back(s);
  }
  return sites;
}

// One kind of save under kill: `kill_one` runs saves and kills them at a random point; the
// temporary files it may leave are in `temp_dir`, named with `marker`; `damage` says what is
// wrong with the saved file afterwards, if anything.
struct Saves {
  std::function<void()> kill_one;
  fs::path temp_dir;
  std::string marker;
  std::function<std::optional<std::string>()> damage;
};

// The site list: three site_save lines to a host whose sites.json holds 3000 sites.
void site_saves(const fs::path& xdg, Saves& out) {
  const fs::path data = xdg / STAGEKEEPER_IDENTIFIER;
  ASSERT_TRUE(create_dir_all(data).ok());
  ASSERT_TRUE(write_file_atomic(data / kSitesFileName, site_list_text(many_sites("/srv", 0))));
  std::vector<std::string> lines;
  for (int k = 1; k <= 3; ++k) {
    nlohmann::json site = {{"id", "site-" + std::to_string(k * 100)},
                           {"name", "Renamed " + std::to_string(k)},
                           {"host", "127.0.0.1"},
                           {"localPath", "/srv"}};
    lines.push_back(
        nlohmann::json({{"id", k}, {"cmd", "site_save"}, {"args", {{"site", site}}}}).dump());
  }
  const auto span = run_host(xdg, lines, std::chrono::microseconds(0));
  out.kill_one = [=] { run_host(xdg, lines, span + span / 5); };
  out.temp_dir = data;
  out.marker = ".tmp";
  out.damage = [data]() -> std::optional<std::string> {
    auto text = read_file(data / kSitesFileName);
    if (!text) return "sites.json missing after a kill";
    auto parsed = parse_site_list(*text);
    if (parsed && parsed->size() == 3000u) return std::nullopt;
    return "sites.json cut off after a kill (" + std::to_string(text->size()) + " bytes)";
  };
}

// An editor file: three file_write lines of half a MiB each to page.html of the site folder
// (beside the data folder, under `dir`).
void editor_saves(const fs::path& dir, Saves& out) {
  const fs::path xdg = dir / "xdg", local = dir / "local";
  const fs::path data = xdg / STAGEKEEPER_IDENTIFIER;
  ASSERT_TRUE(create_dir_all(data).ok());
  ASSERT_TRUE(create_dir_all(local).ok());
  std::vector<Site> one = many_sites(local.string(), 0);
  one.resize(1);
  ASSERT_TRUE(write_file_atomic(data / kSitesFileName, site_list_text(one)));
  std::set<std::string> versions{std::string(1 << 19, 'o')};
  ASSERT_TRUE(write_file_atomic(local / "page.html", *versions.begin()));
  std::vector<std::string> lines;
  for (int k = 1; k <= 3; ++k) {
    const std::string content(1 << 19, static_cast<char>('a' + k));
    versions.insert(content);
    lines.push_back(
        nlohmann::json(
            {{"id", k},
             {"cmd", "file_write"},
             {"args", {{"siteId", "site-0"}, {"rel", "page.html"}, {"content", content}}}})
            .dump());
  }
  const auto span = run_host(xdg, lines, std::chrono::microseconds(0));
  out.kill_one = [=] { run_host(xdg, lines, span + span / 5); };
  out.temp_dir = local;
  out.marker = ".twpart";
  out.damage = [local, versions]() -> std::optional<std::string> {
    auto text = read_file(local / "page.html");
    if (!text) return "page.html missing after a kill";
    if (versions.count(*text)) return std::nullopt;
    return "page.html cut off after a kill (" + std::to_string(text->size()) + " bytes)";
  };
}

SyncHistory history_version(const fs::path& data, int version) {
  SyncHistory h = load_sync_history(data, "crash");
  h.records.clear();
  for (int i = 0; i < 20000; ++i) {
    h.records["folder" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".html"] =
        Rec{1700000000 + version, static_cast<uint64_t>(i), std::nullopt, static_cast<uint64_t>(i)};
  }
  return h;
}

// A sync history of 20000 records, saved over and over by a child process that is killed.
void history_saves(const fs::path& data, Saves& out) {
  ASSERT_TRUE(save_sync_history(history_version(data, 0)).ok());
  const fs::path file = sync_history_path(data, "crash");
  // Prepared before the fork: the child only writes.
  auto versions = std::make_shared<std::vector<SyncHistory>>(
      std::vector<SyncHistory>{history_version(data, 1), history_version(data, 2)});
  const auto started = Clock::now();
  ASSERT_TRUE(save_sync_history((*versions)[0]).ok());
  const auto one_save =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  out.kill_one = [versions, one_save] {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned k = 0;; ++k) (void)save_sync_history((*versions)[k % 2]);
    }
    std::this_thread::sleep_for(kill_point(one_save * 3));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  };
  out.temp_dir = file.parent_path();
  out.marker = ".tmp";
  out.damage = [file]() -> std::optional<std::string> {
    auto text = read_file(file);
    if (!text) return "history missing after a kill";
    auto parsed = parse_sync_history(*text);
    if (parsed && parsed->size() == 20000u) return std::nullopt;
    return "history cut off after a kill (" + std::to_string(text->size()) + " bytes)";
  };
}

struct CrashCase {
  const char* name;  // of the test
  const char* what;  // as the figures name it
  void (*prepare)(const fs::path& dir, Saves& out);
};

// The site list and an editor file are saved by the headless host; the history by
// save_sync_history in a child process.
const CrashCase kCrashCases[] = {
    {"SiteList", "site save", site_saves},
    {"EditorFile", "editor save", editor_saves},
    {"History", "history save", history_saves},
};

void PrintTo(const CrashCase& c, std::ostream* out) {
  *out << c.what;
}

class CrashSafety : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashSafety, AKilledSaveLeavesTheWholeOldOrANewFile) {
  test::TempDir dir;
  Saves saves;
  GetParam().prepare(dir.path(), saves);
  ASSERT_FALSE(HasFatalFailure());
  Figures f;
  for (int r = 0; r < rounds(); ++r) {
    saves.kill_one();
    ASSERT_FALSE(HasFatalFailure());
    ++f.runs;
    if (take_temp_files(saves.temp_dir, saves.marker)) ++f.cut_mid_write;
    if (auto damage = saves.damage()) {
      ++f.cut_off;
      ADD_FAILURE() << *damage;
      break;
    }
  }
  print(GetParam().what, f);
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashSafety, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sk
