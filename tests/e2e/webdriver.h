// A small WebDriver client (W3C protocol over HTTP, by libcurl) for WebKitWebDriver, which
// drives the application's main view. Every request is bounded in time. Test thread only.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace sk::e2e {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class WebDriver {
 public:
  explicit WebDriver(int port) : base_("http://127.0.0.1:" + std::to_string(port)) {}
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Waits (bounded) for the driver to answer, then opens a session.
  Status start_session(std::chrono::milliseconds timeout);
  Status end_session();

  // Runs `script` as a function body with `args`; its result.
  Result<nlohmann::json> execute(const std::string& script,
                                 nlohmann::json args = nlohmann::json::array());
  // The same, with the callback as the last argument: the value it is called with.
  Result<nlohmann::json> execute_async(const std::string& script,
                                       nlohmann::json args = nlohmann::json::array());
  // Polls `condition` (a script body returning a truthy value) until true or `timeout`.
  bool wait_until(const std::string& condition, std::chrono::milliseconds timeout);

  Result<WindowRect> window_rect();
  Result<WindowRect> set_window_rect(const WindowRect& rect);
  Result<std::string> url();
  Status click(const std::string& css_selector);
  Status close_window();

 private:
  Result<nlohmann::json> request(const char* method, const std::string& path,
                                 const nlohmann::json* body);
  std::string base_;
  std::string session_;
};

}  // namespace sk::e2e
