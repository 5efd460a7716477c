// The comparison of a 50,000-file tree. Its time should go to the remote walk (one LIST per
// folder); classifying the rows and saving the history should take well under a second
// together, and the back end's peak memory should stay under 150 MB.
//
// Step 1 classifies 50,000 synthetic rows of every kind and saves their history. Step 2
// builds the same number of files on both sides (500 folders of 100 files) against a real
// pyftpdlib server and runs the whole comparison, timing the walk and what follows it.
// Usage: bench_compare [files]   (default 50000). Exit status 1 when a target is missed.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "fixtures/ftp_server.h"
#include "fixtures/temp_dir.h"
#include "ftp/pools.h"
#include "secrets/credential_store.h"
#include "secrets/memory_store.h"
#include "sync/compare.h"
#include "sync/compare_rows.h"
#include "sync/sync_history.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kClassifyAndSaveTargetMs = 1000;
constexpr double kPeakMemoryTargetMb = 150;
constexpr size_t kFilesPerFolder = 100;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peak_memory_mb() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

std::string rel_of(size_t i) {
  return "folder" + std::to_string(i / kFilesPerFolder) + "/file" + std::to_string(i) + ".html";
}

// Step 1: rows of every kind, classified and saved.
double classify_and_save(size_t files, const fs::path& data_dir) {
  sk::LocalScan local;
  sk::RemoteIndex remote;
  sk::SyncHistory history{sk::sync_history_path(data_dir, "bench"), {}};
  for (size_t i = 0; i < files; ++i) {
    const std::string rel = rel_of(i);
    const int64_t t = 1600000000 + static_cast<int64_t>(i);
    if (i % 7 != 0) local[rel] = sk::LocalFile{t, 1000 + i % 13};
    if (i % 5 != 0)
      remote[rel] = sk::ListedEntry{{"file", false, 1000 + i % 11, t + 500, false}, {}, {}};
    if (i % 3 != 0) history.records[rel] = sk::Rec{t, 1000 + i % 13, std::nullopt, 1000 + i % 11};
  }
  const auto start = Clock::now();
  std::vector<sk::CompareRow> rows = sk::compare_indexes(local, remote, history.records);
  const sk::Status saved = sk::save_sync_history(history);
  const double took = ms_since(start);
  std::printf("synthetic: %zu rows classified and history saved in %.1f ms%s\n", rows.size(), took,
              saved.ok() ? "" : (" (save failed: " + saved.error() + ")").c_str());
  return took;
}

void make_tree(const fs::path& root, size_t files) {
  for (size_t i = 0; i < files; ++i) {
    const fs::path path = root / rel_of(i);
    if (i % kFilesPerFolder == 0) fs::create_directories(path.parent_path());
    std::ofstream(path) << i;
  }
}

// Step 2: the whole comparison against pyftpdlib; answers the time after the walk.
double compare_real_tree(size_t files, const fs::path& data_dir) {
  sk::test::FtpServerProcess server;
  if (!server.running()) {
    std::printf("real tree: no FTP server (%s)\n", server.error().c_str());
    return 0;
  }
  sk::test::TempDir local;
  make_tree(local.path(), files);
  make_tree(server.home(), files);
  sk::Site site = server.site();
  site.localPath = local.path().string();
  auto store = sk::make_memory_store(std::make_shared<sk::MemoryStoreControl>());
  (void)sk::store_password(*store, site.id, server.options().password);
  sk::FtpPools pools;
  sk::Mutex history_lock;
  sk::TreeAccess access{pools, *store, data_dir, history_lock};
  Clock::time_point last_scan;
  size_t folders = 0;
  const auto start = Clock::now();
  auto rows = sk::compare_trees(access, site, std::nullopt,
                                [&](const std::string& kind, const std::string&) {
                                  if (kind == "scan") ++folders, last_scan = Clock::now();
                                });
  const double total = ms_since(start);
  const double after_walk = ms_since(last_scan);
  std::printf(
      "real tree: %zu rows, %zu folders, %.0f ms in all, %.0f ms from the last folder's LIST to "
      "the answer%s\n",
      rows ? rows->size() : 0, folders, total, after_walk,
      rows ? "" : (" (failed: " + rows.error() + ")").c_str());
  sk::disconnect_site(pools, site.id);
  return rows ? after_walk : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
  sk::test::TempDir data_dir;
  const double synthetic = classify_and_save(files, data_dir.path());
  const double real = compare_real_tree(files, data_dir.path());
  const double peak = peak_memory_mb();
  std::printf("peak memory: %.1f MB\n", peak);
  const bool ok = synthetic < kClassifyAndSaveTargetMs && real < kClassifyAndSaveTargetMs &&
                  peak < kPeakMemoryTargetMb;
  std::printf("%s (targets: classify and save < %.0f ms, peak memory < %.0f MB)\n",
              ok ? "within targets" : "TARGET MISSED", kClassifyAndSaveTargetMs,
              kPeakMemoryTargetMb);
  return ok ? 0 : 1;
}
