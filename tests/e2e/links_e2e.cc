// Links of the page: external ones open in the system's default program, and the view never
// leaves the application's own pages.
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "core/file_write.h"
#include "e2e/app_session.h"
#include "e2e/user_input.h"
#include "e2e/views_session.h"

namespace sk::e2e {
namespace {

// A default browser of the private home: a program that writes down what it was given.
class LinksE2E : public AppSession {
 protected:
  void SetUp() override {
    AppSession::SetUp();
    opened_ = home() / "opened.txt";
    auto program = home() / "browser.sh";
    ASSERT_TRUE(write_file_atomic(
        program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_.string() + "'\n"));
    chmod(program.c_str(), 0755);
    std::filesystem::create_directories(home() / "data" / "applications");
    ASSERT_TRUE(write_file_atomic(
        home() / "data" / "applications" / "sk-test-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + program.string() +
            " %u\nMimeType=x-scheme-handler/https;\n"));
    ASSERT_TRUE(write_file_atomic(
        home() / "config" / "mimeapps.list",
        "[Default Applications]\nx-scheme-handler/https=sk-test-browser.desktop\n"));
  }
  std::string opened() {
    auto text = read_file(opened_);
    return text ? *text : "";
  }
  std::filesystem::path opened_;
};

TEST_F(LinksE2E, BlankTargetWebLinkOpensTheSystemBrowserAndThePageStays) {
  start_app();
  wait_for_page();
  // The setup dialog of a fresh profile covers the page until it is done.
  ASSERT_TRUE(set_up_master_in_page(driver(), display()));
  auto placed = driver().execute(R"(
    window.__marker = 'still here';
    for (const [id, href] of [['file', 'file:///etc/hostname'],
                              ['web', 'https://example.invalid/docs?a=1']]) {
      const a = document.createElement('a');
      a.id = id; a.href = href; a.target = '_blank'; a.textContent = id;
      a.style.display = 'block';
      document.body.prepend(a);
    }
    return true;)");
  ASSERT_TRUE(placed) << placed.error();
  UserInput user(driver(), kViewWait, display());
  auto file = user.click("#file");
  ASSERT_TRUE(file) << file.error();
  auto away = driver().execute("location.href = 'https://example.invalid/away'; return true;");
  ASSERT_TRUE(away) << away.error();
  auto web = user.click("#web");
  ASSERT_TRUE(web) << web.error();

  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (opened().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Only the web link was handed over; the file link and the navigation went nowhere.
  EXPECT_EQ(opened(), "https://example.invalid/docs?a=1\n");
  EXPECT_EQ(driver().url().value(), "stagekeeper://app/");
  EXPECT_EQ(driver().execute("return window.__marker;").value(), "still here");
}

}  // namespace
}  // namespace sk::e2e
