// A small WebDriver client (W3C protocol over HTTP, by libcurl) for WebKitWebDriver, which
// drives the application's main view: scripts, element references and input actions (the
// pointer and key sequences the engine turns into real events). Every request is bounded in
// time. Test thread only.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace sk::e2e {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The key under which the protocol names an element reference in JSON.
inline constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// The JSON form of the element reference `id`, as scripts and pointer origins take it.
nlohmann::json element_json(const std::string& id);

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
  Status close_window();

  // The reference of the first element matching `css_selector` (an error when none does).
  Result<std::string> find_element(const std::string& css_selector);
  // The reference of the element that `script` (a function body) returns; an error when it
  // returns something else.
  Result<std::string> element_from_script(const std::string& script,
                                          nlohmann::json args = nlohmann::json::array());
  // The protocol's own element click; for <option> elements it selects the option as the
  // user's choice in the native list would (the list itself is outside the page).
  Status element_click(const std::string& element);
  // Runs the input sources' `actions` (the "actions" array of the protocol) tick by tick;
  // answers once the last tick has been dispatched.
  Status perform_actions(const nlohmann::json& actions);
  // Releases every key and button the input sources still hold, with their up events.
  Status release_actions();

 private:
  Result<nlohmann::json> request(const char* method, const std::string& path,
                                 const nlohmann::json* body);
  std::string base_;
  std::string session_;
};

}  // namespace sk::e2e
