/*
 * Turns WebDriver commands into blocking HTTP requests and their JSON answers into results.
 * Everything passes through request(), which unwraps the answer's "value" and folds transport,
 * format and protocol errors into one kind of failure. start_session has to succeed first, because
 * it stores the session id that the other commands put into their paths; end_session clears it.
 * wait_until is built on execute and polls with it.
 */
#include "e2e/webdriver.h"

#include <curl/curl.h>

#include <memory>
#include <thread>

namespace sk::e2e {
namespace {

// libcurl may deliver one answer in several pieces, so each is appended. Returning any count other
// than size * n would make it abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// A missing member becomes 0, but v itself must be an object, since value() throws on other types.
WindowRect rect_of(const nlohmann::json& v) {
  return {v.value("x", 0), v.value("y", 0), v.value("width", 0), v.value("height", 0)};
}

}  // namespace

nlohmann::json element_json(const std::string& id) {
  return {{kElementKey, id}};
}

Result<nlohmann::json> WebDriver::request(const char* method, const std::string& path,
                                          const nlohmann::json* body) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  // These strings must live until the transfer is over: libcurl does not copy the data given as
  // CURLOPT_POSTFIELDS, and collect() appends to answer.
  std::string url = base_ + path, answer, payload = body ? body->dump() : "";
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  // The driver listens on the loopback address, so a proxy set in the environment must not be
  // used.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
  if (body) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
  CURLcode rc = curl_easy_perform(curl.get());
  // libcurl only borrows the header list, so it can be freed no earlier than after the transfer.
  curl_slist_free_all(headers);
  if (rc != CURLE_OK) return fail(std::string("WebDriver: ") + curl_easy_strerror(rc));
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // fails the next check.
  auto doc = nlohmann::json::parse(answer, nullptr, false);
  if (!doc.is_object() || !doc.contains("value")) return fail("WebDriver answered: " + answer);
  const auto& value = doc["value"];
  if (value.is_object() && value.contains("error")) {
    return fail("WebDriver error: " + value.value("error", "") + ": " + value.value("message", ""));
  }
  return value;
}

Status WebDriver::start_session(std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  nlohmann::json caps = {{"capabilities", {{"alwaysMatch", nlohmann::json::object()}}}};
  std::string last;
  // The driver may not be listening yet, so any failure is retried after 200 ms and the last one
  // is reported. The deadline is checked only between attempts; a request under way can run past
  // it, up to its own limit of 60 seconds.
  while (std::chrono::steady_clock::now() < until) {
    auto r = request("POST", "/session", &caps);
    if (r && r->contains("sessionId")) {
      session_ = (*r)["sessionId"].get<std::string>();
      return {};
    }
    last = r ? r->dump() : r.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return fail("no WebDriver session: " + last);
}

Status WebDriver::end_session() {
  // Without a session this succeeds and sends nothing. The id is cleared below even when the
  // request fails, so a second call does nothing.
  if (session_.empty()) return {};
  auto r = request("DELETE", "/session/" + session_, nullptr);
  session_.clear();
  if (!r) return std::move(r).take_error();
  return {};
}

Result<nlohmann::json> WebDriver::execute(const std::string& script, nlohmann::json args) {
  nlohmann::json body = {{"script", script}, {"args", std::move(args)}};
  return request("POST", "/session/" + session_ + "/execute/sync", &body);
}

// The callback follows the args: with none it is arguments[0], with two it would be arguments[2].
Result<nlohmann::json> WebDriver::execute_async(const std::string& script, nlohmann::json args) {
  nlohmann::json body = {{"script", script}, {"args", std::move(args)}};
  return request("POST", "/session/" + session_ + "/execute/async", &body);
}

bool WebDriver::wait_until(const std::string& condition, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    // The inner function lets the condition hold its own return statements, and Boolean() reduces
    // any truthy value to a JSON true. A script error counts as not yet true, so it is not
    // reported, only polled again until the timeout.
    auto r = execute("return Boolean((() => { " + condition + " })());");
    if (r && r->is_boolean() && r->get<bool>()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

Result<WindowRect> WebDriver::window_rect() {
  auto r = request("GET", "/session/" + session_ + "/window/rect", nullptr);
  if (!r) return std::move(r).take_error();
  return rect_of(*r);
}

// The answer is the rectangle the driver reports afterwards, which need not equal the one asked
// for.
Result<WindowRect> WebDriver::set_window_rect(const WindowRect& rect) {
  nlohmann::json body = {
      {"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
  auto r = request("POST", "/session/" + session_ + "/window/rect", &body);
  if (!r) return std::move(r).take_error();
  return rect_of(*r);
}

Result<std::string> WebDriver::url() {
  auto r = request("GET", "/session/" + session_ + "/url", nullptr);
  if (!r) return std::move(r).take_error();
  return r->is_string() ? r->get<std::string>() : std::string();
}

Status WebDriver::close_window() {
  auto r = request("DELETE", "/session/" + session_ + "/window", nullptr);
  if (!r) return std::move(r).take_error();
  return {};
}

Result<std::string> WebDriver::find_element(const std::string& css_selector) {
  nlohmann::json find = {{"using", "css selector"}, {"value", css_selector}};
  auto element = request("POST", "/session/" + session_ + "/element", &find);
  if (!element) return std::move(element).take_error();
  // A selector without a match normally comes back as a protocol error above; this catches an
  // answer that is no element reference.
  if (!element->is_object() || !element->contains(kElementKey)) {
    return fail("no element " + css_selector);
  }
  return (*element)[kElementKey].get<std::string>();
}

Result<std::string> WebDriver::element_from_script(const std::string& script, nlohmann::json args) {
  auto value = execute(script, std::move(args));
  if (!value) return std::move(value).take_error();
  // A querySelector that matches nothing returns null and ends here, with "null" in the message.
  if (!value->is_object() || !value->contains(kElementKey)) {
    return fail("the script answered no element but " + value->dump());
  }
  return (*value)[kElementKey].get<std::string>();
}

Status WebDriver::element_click(const std::string& element) {
  // The protocol wants a JSON object as the body of a POST even when the command has no
  // parameters.
  nlohmann::json empty = nlohmann::json::object();
  auto r = request("POST", "/session/" + session_ + "/element/" + element + "/click", &empty);
  if (!r) return std::move(r).take_error();
  return {};
}

Status WebDriver::perform_actions(const nlohmann::json& actions) {
  nlohmann::json body = {{"actions", actions}};
  auto r = request("POST", "/session/" + session_ + "/actions", &body);
  if (!r) return std::move(r).take_error();
  return {};
}

Status WebDriver::release_actions() {
  auto r = request("DELETE", "/session/" + session_ + "/actions", nullptr);
  if (!r) return std::move(r).take_error();
  return {};
}

}  // namespace sk::e2e
