// How fast a large server folder shows in the real web view: a site whose server root holds
// 10,000 files (pyftpdlib on 127.0.0.1), shown by switching to it in the sidebar. Measured in
// the page: from the moment the answer of remote_list arrives to the first frame painted with
// its rows, then the frame after a jump to the middle of the list. Runs under Xvfb through
// WebKitWebDriver like the end-to-end tests, inside scripts/with-keyring.sh.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "bench_inputs.h"
#include "core/file_write.h"
#include "e2e/views_session.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

int entries() {
  return bench_entries(10000);
}

class FilesPaint : public ViewsSession {};

// The order of the set-up matters: the files are created before the server starts, and the server
// must have reported its port before the site list is written, because the big site's entry
// carries that port. The page starts last and finds all of it in place.
TEST_F(FilesPaint, LargeServerFolderFromAnswerToPaintedRows) {
  auto server_home = home() / "server";
  fs::create_directories(server_home);
  for (int i = 0; i < entries(); ++i) {
    std::ofstream(server_home / ("datei-" + std::to_string(i) + ".html")) << i;
  }
  // The script is found from this source file's compile-time path: two parents up from
  // bench/files_paint_bench.cc is the project root.
  auto script = fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/ftp_server.py";
  auto log = home() / "logs" / "ftp.log";
  ChildProcess ftp({"/usr/bin/python3", script.string(), "--home", server_home.string(), "--user",
                    "stage", "--password", "bench-pass"},
                   {"PATH=/usr/bin:/bin"}, log);
  // Polls the log up to 300 times, 50 ms apart, so about 15 seconds at most; 0 means no port has
  // been seen yet.
  int port = 0;
  for (int i = 0; i < 300 && port == 0; ++i) {
    auto text = read_text(log);
    // The newline must be there too, otherwise a half-written line could give a cut-off port. With
    // "PORT 40123" and its newline at the start of the log, parsing begins at offset 5 and gives
    // 40123.
    if (auto at = text.find("PORT ");
        at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port = std::atoi(text.c_str() + at + 5);
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_NE(port, 0) << "the FTP server did not start";

  const std::string big = "7a1e4c2d-0b3f-4d5e-8f9a-1b2c3d4e5f60";
  auto site = [&](const std::string& id, const std::string& name, int p) {
    return nlohmann::json{{"id", id},
                          {"name", name},
                          {"localPath", home().string()},
                          {"host", "127.0.0.1"},
                          {"port", p},
                          {"user", "stage"},
                          {"remotePath", "/"},
                          {"passive", true},
                          {"hasPassword", true}};
  };
  // Stored under the big site's id before the page starts, with the same password the server was
  // given; hasPassword in the site entry only says that one exists.
  ASSERT_TRUE(keyring().write(big, "bench-pass"));
  write_sites(
      {site("00000000-0000-4000-8000-000000000001", "Aaa klein", 1), site(big, "Gross", port)});
  start_page();
  set_up_master();

  // The script waits frame by frame, up to 25 seconds, until the listing's mark exists and rows
  // are in the table. An animation callback runs before its frame is painted, so one more frame is
  // awaited before the time is taken, and two after the scroll. The mark's startTime and
  // performance.now() share one clock: a mark at 1200 and a frame at 1290 give 90 ms.
  auto result = driver().execute_async(R"(
    const [big, done] = arguments;
    // The pane marks the arrival of each listing; the last mark for the big site's root.
    const answeredAt = () => {
      const m = performance.getEntriesByName('sk-listed:remote').pop();
      return m && m.detail.siteId === big && m.detail.rel === '' ? m.startTime : 0;
    };
    const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
    const rows = () => document.querySelectorAll('.pane[data-side="remote"] tr[data-rel]').length;
    [...document.querySelectorAll('.site')].find((b) => b.textContent.includes('Gross')).click();
    const until = Date.now() + 25000;
    const wait = async () => {
      while (!(answeredAt() && rows() > 0)) {
        if (Date.now() > until) {
          const pane = document.querySelector('.pane[data-side="remote"]');
          return done({failed: 'no rows', answered: answeredAt(), text: pane?.textContent.slice(0, 300)});
        }
        await frame();
      }
      const painted = await frame();
      const body = document.querySelector('.pane[data-side="remote"] .pane-body');
      const before = performance.now();
      body.scrollTop = body.scrollHeight / 2;
      body.dispatchEvent(new Event('scroll'));
      await frame();
      const scrolled = await frame();
      done({paint: painted - answeredAt(), scroll: scrolled - before, drawn: rows(),
            middle: document.querySelector('.pane[data-side="remote"] tbody tr[data-rel]')?.dataset.rel});
    };
    wait();)",
                                       nlohmann::json::array({big}));
  ASSERT_TRUE(result) << result.error();
  // The script's own timeout arrives as an ordinary result with a "failed" key, so it needs a
  // check apart from the driver error above.
  ASSERT_FALSE(result->contains("failed")) << result->dump();
  // The times are only printed; no limit is asserted, so a slow run still passes.
  std::cout << "entries " << entries() << ": answer to painted rows " << (*result)["paint"]
            << " ms, jump to the middle " << (*result)["scroll"] << " ms, rows drawn "
            << (*result)["drawn"] << ", first drawn after the jump " << (*result)["middle"] << "\n";
  (void)keyring().remove(big);
}

}  // namespace
}  // namespace sk::e2e
