/*
 * Runs the application on a display of its own and drives its page from the test. Setup makes the
 * home folders, then starts the X server, then connects the observer to it. start_app() adds the
 * application and the driver, which meet at one inspector port, so the methods that use the page
 * need it first. Teardown goes the other way round and prints the logs of a failed test.
 */
#include "e2e/app_session.h"

#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace sk::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);

// Starts Xvfb on a display it picks itself; answers ":N", or "" on failure.
std::string start_xvfb(std::unique_ptr<ChildProcess>* out, const std::filesystem::path& log) {
  int fds[2];
  // The child writes its display number into this pipe, as its fd 3, and the loop below reads it
  // from fds[0].
  if (pipe(fds) != 0) return "";
  *out = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp", "-noreset"},
      environment_with({}), log, fds[1]);
  // With the parent's write end closed, read() answers 0 once Xvfb has exited, so a failed start
  // ends the loop before the timeout.
  close(fds[1]);
  std::string number;
  auto until = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fds[0], POLLIN, 0};
    // Each poll waits at most 100 ms, so the deadline is looked at again even when nothing
    // arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, n);
    // The number may come in several reads; the newline marks its end. "99\n" is trimmed below and
    // answered as ":99".
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  return number.empty() ? "" : ":" + number;
}

}  // namespace

std::filesystem::path AppSession::artifacts() {
  // Outside home(), so the screenshots do not lie in the test's temporary folder.
  auto dir = std::filesystem::path(STAGEKEEPER_BINARY_DIR) / "e2e-artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path AppSession::data_dir() const {
  return home() / "data" / STAGEKEEPER_IDENTIFIER;
}

void AppSession::SetUp() {
  for (const char* d : {"data", "config", "cache", "logs"}) {
    std::filesystem::create_directories(home() / d);
  }
  display_ = start_xvfb(&xvfb_, home() / "logs" / "xvfb.log");
  // A fatal assertion leaves SetUp() at once, but GoogleTest still calls TearDown(), which
  // therefore tests its pointers for null.
  ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  x_ = std::make_unique<XObserver>(display_);
  ASSERT_TRUE(x_->connected()) << "cannot connect to " << display_;
}

std::vector<std::string> AppSession::app_environment() const {
  std::vector<std::string> vars = {
      "DISPLAY=" + display_,
      "GDK_BACKEND=x11",
      "HOME=" + home().string(),
      "XDG_DATA_HOME=" + (home() / "data").string(),
      "XDG_CONFIG_HOME=" + (home() / "config").string(),
      "XDG_CACHE_HOME=" + (home() / "cache").string(),
      "NO_AT_BRIDGE=1",
  };
  // Without a session bus of the test, no bus is started for the application either.
  if (!getenv("DBUS_SESSION_BUS_ADDRESS")) vars.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
  return vars;
}

void AppSession::start_app(const std::vector<std::string>& env) {
  // The same port goes to the application as its inspector server and to the driver as its target.
  int inspector = free_local_port();
  std::vector<std::string> vars = app_environment();
  // Xvfb has no GPU: WebKit's DMA-BUF renderer would take a second or more per first frame.
  vars.push_back("WEBKIT_DISABLE_DMABUF_RENDERER=1");
  // The remote inspector WebKitWebDriver drives the main view through.
  vars.push_back("WEBKIT_INSPECTOR_SERVER=127.0.0.1:" + std::to_string(inspector));
  // The test's entries come last: environment_with() keeps the last value of a name, so they can
  // replace the ones set above.
  vars.insert(vars.end(), env.begin(), env.end());
  app_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{std::string(STAGEKEEPER_BINARY_DIR) + "/stagekeeper",
                               "--automation"},
      environment_with(vars), home() / "logs" / "app.log");
  // ASSERT returns from this method only; the calling test goes on unless it checks for a fatal
  // failure itself.
  ASSERT_GT(app_->pid(), 0) << "the application did not start";

  int port = free_local_port();
  webdriver_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"WebKitWebDriver", "--port=" + std::to_string(port),
                               "--target=127.0.0.1:" + std::to_string(inspector)},
      environment_with({}), home() / "logs" / "webdriver.log");
  ASSERT_GT(webdriver_->pid(), 0) << "WebKitWebDriver did not start";
  driver_ = std::make_unique<WebDriver>(port);
  auto session = driver_->start_session(kStartTimeout);
  ASSERT_TRUE(session) << session.error();
}

void AppSession::wait_for_page() {
  ASSERT_TRUE(driver_->wait_until(
      "return document.readyState === 'complete' && !!window.__stagekeeper && "
      "!!document.querySelector('main') && document.visibilityState === 'visible';",
      kStartTimeout))
      << "the main page did not load";
}

nlohmann::json AppSession::run_async(const std::string& script) {
  // WebDriver passes its callback as the last argument of an async script; the added line names it
  // `done`. A script that never calls it does not finish by itself.
  auto r = driver_->execute_async("const done = arguments[arguments.length - 1];\n" + script);
  EXPECT_TRUE(r) << r.error();
  // A failed script is recorded above and gives JSON null, so the caller's comparison can still
  // run.
  return r ? *r : nlohmann::json();
}

std::optional<int> AppSession::close_app() {
  auto closed = driver_->close_window();
  EXPECT_TRUE(closed) << closed.error();
  // The driver is stopped only after this wait, so the exit status belongs to the window's
  // closing.
  auto status = app_->wait_exit(std::chrono::seconds(20));
  EXPECT_TRUE(status.has_value()) << "the application did not end";
  (void)driver_->end_session();
  webdriver_->stop();
  return status;
}

void AppSession::TearDown() {
  if (driver_) (void)driver_->end_session();
  if (webdriver_) webdriver_->stop();
  if (app_) app_->stop();
  // The observer goes before its X server, so its connection is not cut from the other side.
  x_.reset();
  if (xvfb_) xvfb_->stop();
  // The programs are stopped by now, so the logs also hold what they wrote while ending.
  if (HasFailure()) {
    for (const char* log : {"app.log", "webdriver.log"}) {
      std::ifstream in(home() / "logs" / log);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty()) std::cerr << "--- " << log << " ---\n" << text << "\n";
    }
  }
}

}  // namespace sk::e2e
