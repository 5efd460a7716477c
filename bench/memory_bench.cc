// The application's memory: at rest with one site open, after the first load of a server
// folder of 200,000 entries (BENCH_ENTRIES), after three reloads of it, and after that folder
// was left for the small site again. Each figure is the PSS summed over the application's
// process and all its descendants (the web processes), from /proc/<pid>/smaps_rollup, a few
// seconds after the page settled; the growth of the three reloads is measured against the
// first load. Runs under Xvfb through WebKitWebDriver like the end-to-end tests, inside
// scripts/with-keyring.sh; prints one "memory <what>: <MB> MB" line per figure for bench/run,
// the same split by process, and "memory growth of three reloads: <+N> %".
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "bench_inputs.h"
#include "e2e/views_session.h"

namespace sk::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

int entries() {
  return bench_entries(200000);
}

// `root` and every process below it.
std::set<pid_t> process_tree(pid_t root) {
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& e : fs::directory_iterator("/proc")) {
      const pid_t pid = std::atoi(e.path().filename().c_str());
      if (pid <= 0 || tree.count(pid)) continue;
      const std::string stat = read_text(e.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (tree.count(parent)) grew = tree.insert(pid).second || grew;
    }
  }
  return tree;
}

// PSS of `pids` in MB.
double pss_mb(const std::set<pid_t>& pids) {
  uint64_t kib = 0;
  for (pid_t pid : pids) {
    std::istringstream rollup(read_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) kib += std::strtoull(line.c_str() + 4, nullptr, 10);
    }
  }
  return double(kib) / 1024.0;
}

// PSS of the process tree below `root`, of `root` alone and of its web content processes.
struct Pss {
  double all = 0;
  double main = 0;
  double web = 0;
};

bool is_web_process(pid_t pid) {
  return read_text("/proc/" + std::to_string(pid) + "/comm").rfind("WebKitWebProces", 0) == 0;
}

Pss pss_of(pid_t root) {
  const std::set<pid_t> tree = process_tree(root);
  std::set<pid_t> web;
  for (pid_t pid : tree)
    if (is_web_process(pid)) web.insert(pid);
  return {pss_mb(tree), pss_mb({root}), pss_mb(web)};
}

class Memory : public ViewsSession {
 protected:
  // When the remote pane's newest listing of the site `id` arrived (page time), or -1. The
  // pane keeps a mark of its last listing only.
  double last_listed(const std::string& id) {
    auto at =
        js("const m = performance.getEntriesByName('sk-listed:remote').pop(); "
           "return m && m.detail.siteId === " +
           js_text(id) + " ? m.startTime : -1;");
    return at.is_number() ? at.get<double>() : -1;
  }
  // Waits (bounded) until the remote pane shows rows of a listing of `id` newer than `after`.
  bool wait_listed(const std::string& id, double after = -1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      if (last_listed(id) > after &&
          js("return document.querySelectorAll('.pane[data-side=\"remote\"] tr[data-rel]')"
             ".length;") > 0)
        return true;
      std::this_thread::sleep_for(milliseconds(200));
    }
    return false;
  }
  Pss settled() {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return pss_of(app().pid());
  }
};

TEST_F(Memory, AtRestAndAfterThreeReloadsOfALargeFolder) {
  auto small_home = home() / "server" / "klein";
  auto big_home = home() / "server" / "gross";
  fs::create_directories(small_home);
  fs::create_directories(big_home);
  for (int i = 0; i < 20; ++i) std::ofstream(small_home / ("seite-" + std::to_string(i) + ".html"));
  for (int i = 0; i < entries(); ++i)
    std::ofstream(big_home / ("datei-" + std::to_string(i) + ".html"));
  auto script = fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/ftp_server.py";
  auto log = home() / "logs" / "ftp.log";
  ChildProcess ftp({"/usr/bin/python3", script.string(), "--home", (home() / "server").string(),
                    "--user", "stage", "--password", "bench-pass"},
                   {"PATH=/usr/bin:/bin"}, log);
  int port = 0;
  for (int i = 0; i < 300 && port == 0; ++i) {
    auto text = read_text(log);
    if (auto at = text.find("PORT ");
        at != std::string::npos && text.find('\n', at) != std::string::npos)
      port = std::atoi(text.c_str() + at + 5);
    std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_NE(port, 0) << "the FTP server did not start";

  const std::string small = "00000000-0000-4000-8000-000000000001";
  const std::string big = "7a1e4c2d-0b3f-4d5e-8f9a-1b2c3d4e5f60";
  auto site = [&](const std::string& id, const std::string& name, const std::string& dir) {
    return nlohmann::json{
        {"id", id},           {"name", name},    {"localPath", home()}, {"host", "127.0.0.1"},
        {"port", port},       {"user", "stage"}, {"remotePath", dir},   {"passive", true},
        {"hasPassword", true}};
  };
  ASSERT_TRUE(keyring().write(small, "bench-pass"));
  ASSERT_TRUE(keyring().write(big, "bench-pass"));
  write_sites({site(small, "Aaa klein", "/klein"), site(big, "Gross", "/gross")});
  start_page();
  set_up_master();

  click(".site", "Aaa klein");
  ASSERT_TRUE(wait_listed(small)) << "the small site was not listed";
  const Pss rest = settled();

  click(".site", "Gross");
  ASSERT_TRUE(wait_listed(big)) << "the large folder was not listed";
  const Pss first = settled();
  for (int reload = 1; reload <= 3; ++reload) {
    const double before = last_listed(big);
    right_click(".pane[data-side=\"remote\"] tr[data-rel]");
    click(".ctx-item", "Refresh");
    ASSERT_TRUE(wait_listed(big, before)) << "reload " << reload << " did not arrive";
  }
  const Pss reloaded = settled();

  click(".site", "Aaa klein");
  ASSERT_TRUE(wait_listed(small));
  const Pss left = settled();
  const auto line = [](const std::string& what, const Pss& p) {
    std::cout << "memory " << what << ": " << p.all << " MB\n"
              << "memory of the application process " << what << ": " << p.main << " MB\n"
              << "memory of the web process " << what << ": " << p.web << " MB\n";
  };
  line("at rest, one site open", rest);
  line("after the first load of " + std::to_string(entries()) + " entries", first);
  line("after three reloads of " + std::to_string(entries()) + " entries", reloaded);
  line("after leaving them", left);
  std::cout << "memory growth of three reloads: " << std::showpos << std::fixed
            << std::setprecision(1) << 100 * (reloaded.all - first.all) / first.all << " %\n"
            << std::noshowpos << std::defaultfloat;
  (void)keyring().remove(small);
  (void)keyring().remove(big);
}

}  // namespace
}  // namespace sk::e2e
