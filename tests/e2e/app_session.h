// The fixture of the end-to-end tests: a private home (data, config and cache folders), an
// Xvfb server, the application started with --automation, and WebKitWebDriver connected to
// it. Every wait is bounded; everything started is stopped by its pid when the fixture ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/webdriver.h"
#include "e2e/x_observer.h"
#include "fixtures/temp_dir.h"

namespace sk::e2e {

class AppSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the application (and the driver with a session on its main view). `env` adds
  // variables ("NAME=value"). A failure fails the test.
  void start_app(const std::vector<std::string>& env = {});
  // Ends the application the way a user does: the main window is closed. Waits (bounded)
  // for the process to end and answers its exit status.
  std::optional<int> close_app();
  // Waits until the main page has loaded with the bridge in place and its window shows.
  void wait_for_page();

  // Runs `script` (an async function body; `done` is the callback) in the main page.
  nlohmann::json run_async(const std::string& script);

  // The environment entries every start of the application gets: this fixture's display,
  // home and data, config and cache folders, no accessibility bus, and no session bus when
  // the test has none.
  std::vector<std::string> app_environment() const;

  std::filesystem::path home() const { return home_.path(); }
  const std::string& display() const { return display_; }
  std::filesystem::path data_dir() const;
  // The folder kept as CI artifact for screenshots.
  static std::filesystem::path artifacts();

  WebDriver& driver() { return *driver_; }
  XObserver& x() { return *x_; }
  ChildProcess& app() { return *app_; }

 private:
  test::TempDir home_;
  std::string display_;
  std::unique_ptr<ChildProcess> xvfb_;
  std::unique_ptr<XObserver> x_;
  std::unique_ptr<ChildProcess> app_;
  std::unique_ptr<ChildProcess> webdriver_;
  std::unique_ptr<WebDriver> driver_;
};

}  // namespace sk::e2e
