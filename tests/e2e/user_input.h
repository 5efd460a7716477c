// A user's mouse and keyboard at the page: verbs built on WebDriver's input actions, which the
// engine turns into real pointer, mouse, focus and key events (never a script click or a
// synthetic DOM event). A verb acts on an element found by a selector and a text it contains,
// scrolled into view and hit at its in-view centre. Right and middle clicks, and characters
// the X layout has no key for, go through the X server itself (see e2e/xtest_input.h).
// Test thread only.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "e2e/webdriver.h"

namespace sk::e2e {

enum class Button { kLeft = 0, kMiddle = 1, kRight = 2 };

// A point relative to an element's in-view centre, in CSS pixels.
struct Offset {
  int x = 0, y = 0;
};

// The key actions of `chord`: names joined by "+" ("Control+Shift+U", "Enter", "F2", "a"),
// pressed in order and released in reverse. Unknown names are an error.
Result<nlohmann::json> chord_actions(const std::string& chord);

// The key actions that type `text`, one key per character ('\n' as Enter, '\t' as Tab).
nlohmann::json text_actions(const std::string& text);

class UserInput {
 public:
  // `driver` must outlive this; `wait` bounds each wait for an element; `display` (":N") is
  // the X server the application shows on.
  UserInput(WebDriver& driver, std::chrono::milliseconds wait, std::string display)
      : driver_(driver), wait_(wait), display_(std::move(display)) {}
  UserInput(const UserInput&) = delete;
  UserInput& operator=(const UserInput&) = delete;

  // The first element of `selector` whose text contains `text` ("" for any), once it is there
  // and the point `at` of it is not covered by another element; scrolled into view.
  Result<std::string> target(const std::string& selector, const std::string& text = "",
                             Offset at = {});

  // Moves the pointer onto the element and presses and releases `button` `count` times.
  Status click(const std::string& selector, const std::string& text = "",
               Button button = Button::kLeft, int count = 1, Offset at = {});
  // Moves the pointer onto the element.
  Status hover(const std::string& selector, const std::string& text = "", Offset at = {});
  // Clicks into the field, selects what it holds with Control+A and types `value` over it.
  Status type(const std::string& selector, const std::string& value);
  // Presses and releases the keys of `chord` on whatever has the focus.
  Status press_keys(const std::string& chord);
  // Types `text` on whatever has the focus.
  Status type_text(const std::string& text);
  // Presses on `from`, moves in steps onto `to` and releases there.
  Status drag(const std::string& from, const std::string& to);
  // Presses on the element at `grab`, moves by (dx, dy) in steps and releases; a move that
  // would leave the window stops at its edge, as the pointer would.
  Status drag_by(const std::string& selector, int dx, int dy, Offset grab = {});
  // Chooses the option `value` of the <select> `selector` the way the protocol selects an
  // option: the native list a click opens lies outside the page and takes no input actions.
  Status choose(const std::string& selector, const std::string& value);

 private:
  // The viewport point (CSS pixels) of `element` at `at`, as the pointer would reach it.
  Result<nlohmann::json> point_of(const std::string& element, Offset at);
  Status pointer(const nlohmann::json& steps);
  // A right or middle click at the element's point `at`, as X button events.
  Status x_click(const std::string& element, Offset at, Button button);
  // Gives the characters of `text` that the X layout lacks keys of their own.
  void add_keys_for(const std::string& text);

  WebDriver& driver_;
  std::chrono::milliseconds wait_;
  std::string display_;
};

}  // namespace sk::e2e
