/*
 * Drives the application's page for the view tests. SetUp takes the keyring's master entry, then
 * write_sites and start_page put their files in place before the application runs. After that the
 * verbs act through a UserInput made for the call, and when, js and last_log run scripts through
 * the WebDriver. A verb hands its Status to expect_done, which records a failure and a screenshot
 * but lets the test run on, so later steps may act on a page that is not in the expected state.
 */
#include "e2e/views_session.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "core/file_write.h"
#include "fixtures/private_keyring.h"

namespace sk::e2e {

// JSON quoting supplies the outer quotes and the escapes, so a"b becomes "a\"b" and can be pasted
// into a script as it is. The text must be valid UTF-8, because dump() throws on anything else.
std::string js_text(const std::string& text) {
  return nlohmann::json(text).dump();
}

void ViewsSession::SetUp() {
  // Outside the private keyring these tests would replace the user's own master record.
  SK_REQUIRE_PRIVATE_KEYRING();
  AppSession::SetUp();
  keyring_ = make_secret_service_store();
  // The lock is built on *keyring_, so the store has to exist first. If the lock is not held, the
  // assertion leaves SetUp and the test body does not run, but TearDown still does.
  lock_.emplace(*keyring_);
  ASSERT_TRUE(lock_->held()) << "the master entry stayed busy";
  answers_ = home() / "answers.json";
  dialog_log_ = home() / "dialogs.jsonl";
}

void ViewsSession::TearDown() {
  // The master entry stays held until the base class has finished its own teardown; only then may
  // another test take it.
  AppSession::TearDown();
  lock_.reset();
}

void ViewsSession::write_sites(const nlohmann::json& sites) {
  std::filesystem::create_directories(data_dir());
  // A failed assertion leaves only this function; the calling test goes on unless it checks for
  // the failure.
  ASSERT_TRUE(write_file_atomic(data_dir() / "sites.json", sites.dump(2)));
}

void ViewsSession::start_page(const nlohmann::json& answers, const std::vector<std::string>& env) {
  ASSERT_TRUE(write_file_atomic(answers_, answers.dump()));
  std::vector<std::string> vars = {"STAGEKEEPER_TEST_DIALOGS=" + answers_.string(),
                                   "STAGEKEEPER_TEST_DIALOG_LOG=" + dialog_log_.string()};
  vars.insert(vars.end(), env.begin(), env.end());
  start_app(vars);
  wait_for_page();
}

// The expression is evaluated at least twice, in the polling and again for the answer, so it
// should have no side effects. After a timeout the failure is recorded and the current value is
// still returned, or JSON null if the script fails.
nlohmann::json ViewsSession::when(const std::string& expression) {
  bool seen = driver().wait_until("return !!(" + expression + ");", kViewWait);
  EXPECT_TRUE(seen) << "never true: " << expression;
  if (!seen) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    (void)x().screenshot(artifacts() / (std::string(info->name()) + ".png"));
  }
  auto value = driver().execute("return " + expression + ";");
  return value ? *value : nlohmann::json();
}

nlohmann::json ViewsSession::js(const std::string& script) {
  auto value = driver().execute(script);
  EXPECT_TRUE(value) << value.error() << "\nin: " << script;
  return value ? *value : nlohmann::json();
}

void ViewsSession::expect_done(const Status& status, const std::string& what) {
  if (status) return;
  ADD_FAILURE() << what << ": " << status.error();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  (void)x().screenshot(artifacts() / (std::string(info->name()) + ".png"));
}

void ViewsSession::click(const std::string& selector, const std::string& text) {
  expect_done(user().click(selector, text), "click " + selector);
}

void ViewsSession::double_click(const std::string& selector, const std::string& text) {
  // Both presses go into one call with a count of 2; two calls of click() would each look the
  // element up again.
  expect_done(user().click(selector, text, Button::kLeft, 2), "double click " + selector);
}

void ViewsSession::right_click(const std::string& selector, const std::string& text) {
  expect_done(user().click(selector, text, Button::kRight), "right click " + selector);
}

void ViewsSession::hover(const std::string& selector, const std::string& text) {
  expect_done(user().hover(selector, text), "hover " + selector);
}

void ViewsSession::type(const std::string& selector, const std::string& value) {
  expect_done(user().type(selector, value), "type into " + selector);
}

void ViewsSession::press_keys(const std::string& chord) {
  expect_done(user().press_keys(chord), "press " + chord);
}

void ViewsSession::type_text(const std::string& text) {
  expect_done(user().type_text(text), "type " + text);
}

void ViewsSession::drag(const std::string& from_selector, const std::string& to_selector) {
  expect_done(user().drag(from_selector, to_selector), "drag " + from_selector);
}

void ViewsSession::drag_by(const std::string& selector, int dx, int dy, Offset grab) {
  expect_done(user().drag_by(selector, dx, dy, grab), "drag " + selector);
}

void ViewsSession::choose(const std::string& selector, const std::string& value) {
  expect_done(user().choose(selector, value), "choose " + value + " in " + selector);
}

std::string ViewsSession::last_log(const std::string& expected) {
  const std::string newest = "document.querySelector('.statusbar .last-log')?.textContent";
  // The result of the wait is ignored on purpose: after a timeout the newest message is returned
  // anyway, so the caller's comparison shows what the page really logged. A missing element gives
  // undefined here and "" below.
  driver().wait_until("return " + newest + " === " + js_text(expected) + ";", kViewWait);
  auto text = js("return " + newest + " ?? '';");
  return text.is_string() ? text.get<std::string>() : "";
}

bool set_up_master_in_page(WebDriver& driver, const std::string& display) {
  // A master password left by an earlier test means no setup dialog comes.
  auto status = driver.execute_async(
      "const done = arguments[0]; window.__stagekeeper.invoke('master_status', {})"
      ".then((s) => done(s.configured), () => done(null));");
  // The script answers null when the invoke is rejected, which counts as failure; false means that
  // no master password exists and the dialog has to be filled in.
  if (!status || status->is_null()) return false;
  if (*status == true) return true;
  UserInput user(driver, kViewWait, display);
  for (const auto& [name, value] :
       {std::pair{"password", kMasterPassword}, std::pair{"repeat", kMasterPassword},
        std::pair{"email", "kunde@example.org"}}) {
    // Each type() waits for its field, so the first one also covers a dialog that has not opened
    // yet.
    if (!user.type(".master-modal input[name=" + std::string(name) + "]", value)) return false;
  }
  if (!user.click(".master-modal button[type=submit]")) return false;
  return driver.wait_until("return !document.querySelector('.master-modal');", kViewWait);
}

void ViewsSession::set_up_master() {
  ASSERT_TRUE(set_up_master_in_page(driver(), display())) << "the setup dialog did not close";
  EXPECT_EQ(last_log("Master password set up"), "Master password set up");
}

std::string ViewsSession::dialog_log() const {
  // A log that cannot be read gives the same empty string as an empty one.
  auto text = read_file(dialog_log_);
  return text ? *text : "";
}

}  // namespace sk::e2e
