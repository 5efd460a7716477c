// The end of the application while a download still runs: the main window is closed, the job
// is cancelled, its thread joined, and the process ends on its own with status 0.
#include <fstream>
#include <thread>

#include "e2e/views_session.h"
#include "fixtures/script_server.h"
#include "fixtures/temp_dir.h"

namespace sk::e2e {
namespace {

// True once something has arrived in `folder` (the download's partial file), within `bound`.
bool wait_for_arrival(const std::filesystem::path& folder, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.is_regular_file(ec) && entry.file_size(ec) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST_F(ViewsSession, ClosingWhileADownloadRunsEndsTheApplicationNormally) {
  test::TempDir server_home;
  test::TempDir local;
  std::ofstream(server_home.path() / "big.bin") << std::string(4 * 1024 * 1024, 'x');
  const auto log = home() / "slow_ftp.log";
  // 4 KiB/s: the download outlasts the test by far.
  test::ScriptServer server(
      "ftp_server.py",
      {"--home", server_home.path().string(), "--user", "u", "--password", "pw", "--rate", "4096"},
      log);
  ASSERT_NE(server.port(), 0) << server.error();
  start_page();
  const nlohmann::json site = {{"id", "slow"},
                               {"name", "Langsam"},
                               {"host", "127.0.0.1"},
                               {"port", server.port()},
                               {"user", "u"},
                               {"passive", true},
                               {"localPath", local.path().string()},
                               {"remotePath", "/"}};
  auto started = run_async(
      "const b = window.__stagekeeper;"
      "b.invoke('site_save', {site: " +
      site.dump() +
      ", password: 'pw'})"
      ".then(() => b.invoke('download', {siteId: 'slow', rels: ['big.bin']}))"
      ".then(done, (e) => done('error: ' + e));");
  ASSERT_TRUE(started.is_number()) << started.dump();
  ASSERT_TRUE(wait_for_arrival(local.path(), std::chrono::seconds(20)))
      << "the download never began";

  auto status = close_app();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace sk::e2e
