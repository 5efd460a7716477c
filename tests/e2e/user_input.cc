/*
 * Turns selectors, texts and key chords into real user input for the page, so that the end-to-end
 * tests act through the same events as a person. A pointer action first goes through target(),
 * which polls the page until the element can be hit, and then through point_of() where viewport
 * coordinates are needed. Its steps are collected as WebDriver actions in JSON and sent by
 * pointer(). Clicks with a button other than the left leave that path and are made by the X server
 * through XTEST. Keyboard input becomes one list of key actions, preceded for typed text by
 * add_keys_for(), which must run before the driver looks for the keys.
 */
#include "e2e/user_input.h"

#include "e2e/xtest_input.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

namespace sk::e2e {
namespace {

using nlohmann::json;

// The protocol's code points for the keys that type no character.
constexpr std::pair<const char*, const char*> kNamedKeys[] = {
    {"Control", "\uE009"},   {"Ctrl", "\uE009"},       {"Shift", "\uE008"},
    {"Alt", "\uE00A"},       {"Meta", "\uE03D"},       {"Enter", "\uE007"},
    {"Return", "\uE006"},    {"Escape", "\uE00C"},     {"Tab", "\uE004"},
    {"Backspace", "\uE003"}, {"Delete", "\uE017"},     {"Insert", "\uE016"},
    {"Space", " "},          {"Home", "\uE011"},       {"End", "\uE010"},
    {"PageUp", "\uE00E"},    {"PageDown", "\uE00F"},   {"ArrowLeft", "\uE012"},
    {"ArrowUp", "\uE013"},   {"ArrowRight", "\uE014"}, {"ArrowDown", "\uE015"},
    {"F1", "\uE031"},        {"F2", "\uE032"},         {"F3", "\uE033"},
    {"F4", "\uE034"},        {"F5", "\uE035"},         {"F6", "\uE036"},
    {"F7", "\uE037"},        {"F8", "\uE038"},         {"F9", "\uE039"},
    {"F10", "\uE03A"},       {"F11", "\uE03B"},        {"F12", "\uE03C"},
};
constexpr const char* kControl = "\uE009";
constexpr const char* kBackspace = "\uE003";
constexpr const char* kShift = "\uE008";
// Holds only what needs Shift: "A" and "!" are in it, while "a", "1" and the space are typed
// without it.
constexpr const char* kShiftedCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ~!@#$%^&*()_+{}|:\"<>?";

// The characters of UTF-8 `text`, one string per code point.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0x41 is one byte, 0xC3 (0xC3 >> 5 is 6) starts two, 0xE2
    // (0xE2 >> 4 is 0xE) starts three, and the rest count as four. The text must be valid UTF-8,
    // because a continuation byte in this place would also count as four. substr clips a sequence
    // that is cut off at the end.
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// The key is up again before the next action, so a modifier has to be put around this call by the
// caller.
void press(json* actions, const std::string& key) {
  actions->push_back({{"type", "keyDown"}, {"value", key}});
  actions->push_back({{"type", "keyUp"}, {"value", key}});
}

// All keys belong to one input source, and WebDriver runs the actions of a source one after
// another, so the order of the list is the order of typing.
json key_source(json actions) {
  return json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", std::move(actions)}}});
}

// With an element as origin, x and y count from the centre of its visible part, not from its
// corner. A duration of 0 makes the move a single jump.
json move_to(const std::string& element, Offset at, int duration = 0) {
  return {{"type", "pointerMove"},
          {"origin", element_json(element)},
          {"x", at.x},
          {"y", at.y},
          {"duration", duration}};
}

json move_to_point(double x, double y, int duration) {
  return {{"type", "pointerMove"},
          {"origin", "viewport"},
          {"x", static_cast<int>(x)},
          {"y", static_cast<int>(y)},
          {"duration", duration}};
}

// The enum's value goes to the driver unchanged, so it has to keep to WebDriver's button numbers.
json button_action(const char* type, Button button) {
  return {{"type", type}, {"button", static_cast<int>(button)}};
}

json pause(int duration) {
  return {{"type", "pause"}, {"duration", duration}};
}

// Moves from (x0, y0) to (x1, y1) in steps, as a hand moves a mouse.
void moves(json* steps, double x0, double y0, double x1, double y1) {
  // Counting starts at 1 because the pointer already stands on the start point, and step 8 lands
  // exactly on the end. From x 100 to 200 the moves go to 112, 125, 137 and so on up to 200, at 16
  // ms each, 128 ms in all.
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    steps->push_back(move_to_point(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps, 16));
  }
}

// Finds the element, scrolls it into view, and answers it once its point at (dx, dy) from the
// in-view centre hits it or one of its descendants; otherwise why not.
constexpr const char* kTargetScript = R"(
  const [selector, text, dx, dy] = arguments;
  const e = [...document.querySelectorAll(selector)].find((n) => n.textContent.includes(text));
  if (!e) return 'no element';
  e.scrollIntoView({block: 'nearest', inline: 'nearest'});
  const r = e.getClientRects()[0];
  if (!r) return 'not rendered';
  const left = Math.max(r.left, 0), right = Math.min(r.right, innerWidth);
  const top = Math.max(r.top, 0), bottom = Math.min(r.bottom, innerHeight);
  if (right <= left || bottom <= top) return 'outside the window';
  const x = Math.floor((left + right) / 2) + dx, y = Math.floor((top + bottom) / 2) + dy;
  const hit = document.elementFromPoint(x, y);
  if (hit !== e && !e.contains(hit)) {
    return 'covered at ' + x + ',' + y + ' by ' + (hit ? hit.outerHTML.slice(0, 160) : 'nothing');
  }
  return e;)";

// The arithmetic must stay the same as in kTargetScript, so that the point found free there is the
// point used here. Only the visible part counts: an element from 100 to 300 in a window 250 wide
// has its centre at 175. An element that is not rendered has no rectangle, so target() comes
// first. The window size is added for drag_by().
constexpr const char* kPointScript = R"(
  const [e, dx, dy] = arguments;
  const r = e.getClientRects()[0];
  const left = Math.max(r.left, 0), right = Math.min(r.right, innerWidth);
  const top = Math.max(r.top, 0), bottom = Math.min(r.bottom, innerHeight);
  return [Math.floor((left + right) / 2) + dx, Math.floor((top + bottom) / 2) + dy,
          innerWidth, innerHeight];)";

}  // namespace

Result<json> chord_actions(const std::string& chord) {
  std::vector<std::string> names;
  size_t start = 0;
  // The "<=" allows one more pass after a trailing "+". "Control+" therefore yields "Control" and
  // an empty name, which is refused below, as is an empty chord.
  while (start <= chord.size()) {
    size_t plus = chord.find('+', start);
    // A "+" right at a name's start is the key itself ("Control++").
    if (plus == start && start < chord.size()) plus = chord.find('+', start + 1);
    // The last name reaches to the end of the chord. In "Control++" the first name ends at 7, the
    // second starts at 8, no further "+" is found, and the name becomes the "+" itself.
    if (plus == std::string::npos) plus = chord.size();
    names.push_back(chord.substr(start, plus - start));
    start = plus + 1;
  }
  std::vector<std::string> keys;
  for (const auto& name : names) {
    // Names are matched with their case, so "enter" is refused. A single character stands for
    // itself and gets no Shift here, unlike in text_actions(); a chord has to name Shift on its
    // own.
    const auto* named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                     [&](const auto& k) { return name == k.first; });
    if (named != std::end(kNamedKeys)) {
      keys.push_back(named->second);
    } else if (characters(name).size() == 1) {
      keys.push_back(name);
    } else {
      return fail("no key named «" + name + "» in «" + chord + "»");
    }
  }
  json actions = json::array();
  for (const auto& key : keys) actions.push_back({{"type", "keyDown"}, {"value", key}});
  // Releasing in reverse keeps the modifiers held until the key itself is up: "Control+a" gives
  // Control down, a down, a up, Control up.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    actions.push_back({{"type", "keyUp"}, {"value", *key}});
  }
  return actions;
}

json text_actions(const std::string& text) {
  json actions = json::array();
  for (const auto& c : characters(text)) {
    // The engine finds the key of a character but types it in the key's unshifted level, so
    // the characters of the shifted level (of the X server's US layout) are typed with Shift
    // held, as on the keyboard.
    const bool shifted = c.size() == 1 && std::strchr(kShiftedCharacters, c[0]) != nullptr;
    if (shifted) actions.push_back({{"type", "keyDown"}, {"value", kShift}});
    // A line break and a tab are sent as the Enter and Tab keys. For "aB" the list is a down, a
    // up, Shift down, B down, B up, Shift up.
    press(&actions, c == "\n" ? "\uE007" : c == "\t" ? "\uE004" : c);
    if (shifted) actions.push_back({{"type", "keyUp"}, {"value", kShift}});
  }
  return actions;
}

// Takes the first match whose text content contains `text`; an empty text fits every match. The
// script scrolls the element into view on each try, so a call can move the page and change points
// read earlier.
Result<std::string> UserInput::target(const std::string& selector, const std::string& text,
                                      Offset at) {
  auto until = std::chrono::steady_clock::now() + wait_;
  std::string why;
  for (;;) {
    auto answer = driver_.execute(kTargetScript, json::array({selector, text, at.x, at.y}));
    // A failed script call ends the wait at once; only a reason given by the page is worth another
    // try.
    if (!answer) return std::move(answer).take_error();
    if (answer->is_object() && answer->contains(kElementKey)) {
      return (*answer)[kElementKey].get<std::string>();
    }
    why = answer->is_string() ? answer->get<std::string>() : answer->dump();
    // The deadline is checked after a try, so the page is asked at least once even with no time to
    // wait, and the error carries the latest reason.
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fail("cannot reach " + selector + (text.empty() ? "" : " «" + text + "»") + ": " + why);
}

Result<json> UserInput::point_of(const std::string& element, Offset at) {
  auto point = driver_.execute(kPointScript, json::array({element_json(element), at.x, at.y}));
  if (!point) return std::move(point).take_error();
  // Callers index the answer without further checks: 0 and 1 are the point, 2 and 3 the width and
  // height of the window.
  if (!point->is_array() || point->size() != 4) return fail("no point: " + point->dump());
  return *point;
}

Status UserInput::pointer(const json& steps) {
  auto source = [](const json& actions) {
    return json::array({{{"type", "pointer"},
                         {"id", "mouse"},
                         {"parameters", {{"pointerType", "mouse"}}},
                         {"actions", actions}}});
  };
  auto done = driver_.perform_actions(source(steps));
  // WebKitWebDriver refuses an element as the origin of a move for some elements it can hit
  // (table rows among them); the same in-view centre, given in the viewport, it takes. Nothing
  // has been dispatched when it refuses.
  if (done || done.error().find("element not interactable") == std::string::npos) return done;
  // Only moves with an element as origin are rewritten; viewport moves, buttons and pauses stay as
  // they are. An offset of (5, 0) on an element centred at (400, 300) becomes the point (405,
  // 300). All points are read before the first step runs, so they describe the layout at that
  // moment.
  json in_viewport = steps;
  for (auto& step : in_viewport) {
    if (!step.contains("origin") || !step["origin"].is_object()) continue;
    auto point = point_of(step["origin"][kElementKey].get<std::string>(),
                          {step["x"].get<int>(), step["y"].get<int>()});
    if (!point) return std::move(point).take_error();
    step["origin"] = "viewport";
    step["x"] = (*point)[0];
    step["y"] = (*point)[1];
  }
  return driver_.perform_actions(source(in_viewport));
}

Status UserInput::click(const std::string& selector, const std::string& text, Button button,
                        int count, Offset at) {
  auto element = target(selector, text, at);
  if (!element) return std::move(element).take_error();
  // Each of these clicks reads the point anew and waits for its own release before the next one
  // starts.
  if (button != Button::kLeft) {
    for (int i = 0; i < count; ++i) {
      if (auto clicked = x_click(*element, at, button); !clicked) return clicked;
    }
    return {};
  }
  json steps = json::array({move_to(*element, at)});
  // Repeated presses follow without a move or pause between them, so that a count of 2 can arrive
  // as a double click. A count of 0 only moves the pointer.
  for (int i = 0; i < count; ++i) {
    steps.push_back(button_action("pointerDown", button));
    steps.push_back(button_action("pointerUp", button));
  }
  return pointer(steps);
}

Status UserInput::x_click(const std::string& element, Offset at, Button button) {
  auto point = point_of(element, at);
  if (!point) return std::move(point).take_error();
  auto window = driver_.window_rect();
  if (!window) return std::move(window).take_error();
  XTestInput x(display_);
  if (!x.connected()) return fail("no XTEST on " + display_);
  // X events reach the page on their own way; the click is done once its mouseup arrived.
  auto armed = driver_.execute(
      "window.__skReleased = false; window.addEventListener('mouseup',"
      " () => { window.__skReleased = true; }, {capture: true, once: true}); return true;");
  // The listener has to be in place before the click, or a quick release would be missed.
  // Capturing on the window sees the event before handlers deeper in the page can stop it, and the
  // listener removes itself after one release.
  if (!armed) return std::move(armed).take_error();
  // X counts buttons from 1, with 2 in the middle and 3 on the right, so the enum's value cannot
  // be passed on.
  const int x_button = button == Button::kRight ? 3 : 2;
  // XTEST wants screen coordinates: with the window at (210, 80), the page point (400, 300) is
  // clicked at (610, 380). The sum relies on the page starting at the corner that window_rect()
  // reports.
  if (!x.click(window->x + (*point)[0].get<int>(), window->y + (*point)[1].get<int>(), x_button)) {
    return fail("the X server refused the click");
  }
  if (!driver_.wait_until("return window.__skReleased === true;", wait_)) {
    return fail("the page saw no release of the button");
  }
  return {};
}

void UserInput::add_keys_for(const std::string& text) {
  // Pure ASCII text, the empty text included, returns here before a connection to the X server is
  // opened.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return;
  XTestInput x(display_);
  // The application reads the changed layout from the server's notice; a moment suffices.
  if (x.add_keys_for(text)) std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

Status UserInput::hover(const std::string& selector, const std::string& text, Offset at) {
  auto element = target(selector, text, at);
  if (!element) return std::move(element).take_error();
  return pointer(json::array({move_to(*element, at)}));
}

// The click gives the field the focus, Control+a and Backspace empty it, and the new text follows
// in the same action list. An empty value therefore just clears the field.
Status UserInput::type(const std::string& selector, const std::string& value) {
  if (auto clicked = click(selector); !clicked) return clicked;
  add_keys_for(value);
  json actions = json::array({{{"type", "keyDown"}, {"value", kControl}}});
  press(&actions, "a");
  actions.push_back({{"type", "keyUp"}, {"value", kControl}});
  press(&actions, kBackspace);
  for (auto& a : text_actions(value)) actions.push_back(std::move(a));
  return driver_.perform_actions(key_source(std::move(actions)));
}

Status UserInput::press_keys(const std::string& chord) {
  auto actions = chord_actions(chord);
  // A chord with an unknown name fails as a whole, before any key has been pressed.
  if (!actions) return std::move(actions).take_error();
  return driver_.perform_actions(key_source(std::move(*actions)));
}

// Types wherever the focus is and keeps what is already there, unlike type().
Status UserInput::type_text(const std::string& text) {
  add_keys_for(text);
  return driver_.perform_actions(key_source(text_actions(text)));
}

Status UserInput::drag(const std::string& from, const std::string& to) {
  auto source = target(from);
  if (!source) return std::move(source).take_error();
  auto goal = target(to);
  if (!goal) return std::move(goal).take_error();
  // Both points are read only after both target() calls, since finding the goal may have scrolled
  // the source away from its earlier place.
  auto p0 = point_of(*source, {});
  if (!p0) return std::move(p0).take_error();
  auto p1 = point_of(*goal, {});
  if (!p1) return std::move(p1).take_error();
  json steps = json::array({move_to(*source, {}), button_action("pointerDown", Button::kLeft)});
  moves(&steps, (*p0)[0], (*p0)[1], (*p1)[0], (*p1)[1]);
  // This move names the goal itself, so the driver works out its place when the step runs and
  // still meets a goal that shifted during the drag. That holds unless pointer() had to translate
  // the steps into viewport points beforehand.
  steps.push_back(move_to(*goal, {}, 16));
  steps.push_back(pause(50));
  steps.push_back(button_action("pointerUp", Button::kLeft));
  return pointer(steps);
}

Status UserInput::drag_by(const std::string& selector, int dx, int dy, Offset grab) {
  auto element = target(selector, "", grab);
  if (!element) return std::move(element).take_error();
  auto p = point_of(*element, grab);
  if (!p) return std::move(p).take_error();
  const double x0 = (*p)[0], y0 = (*p)[1], width = (*p)[2], height = (*p)[3];
  // WebDriver refuses moves that leave the viewport, so the end is held inside it and the real
  // distance may be shorter than asked. In a window 1500 wide, a start at 600 with dx -5000 ends
  // at 0, and with dx 5000 at 1499.
  const double x1 = std::clamp(x0 + dx, 0.0, width - 1), y1 = std::clamp(y0 + dy, 0.0, height - 1);
  json steps = json::array({move_to(*element, grab), button_action("pointerDown", Button::kLeft)});
  moves(&steps, x0, y0, x1, y1);
  steps.push_back(pause(50));
  steps.push_back(button_action("pointerUp", Button::kLeft));
  return pointer(steps);
}

Status UserInput::choose(const std::string& selector, const std::string& value) {
  // Only waits until the list can be reached; the script below looks the list up again by the same
  // selector and compares option values, not their visible labels.
  if (auto list = target(selector); !list) return std::move(list).take_error();
  auto option = driver_.element_from_script(
      "return [...document.querySelector(arguments[0]).options]"
      ".find((o) => o.value === arguments[1]) ?? null;",
      json::array({selector, value}));
  if (!option) return fail("no option " + value + " in " + selector + ": " + option.error());
  // The option is chosen with the driver's element click, which needs no pointer path through an
  // opened list.
  return driver_.element_click(*option);
}

}  // namespace sk::e2e
