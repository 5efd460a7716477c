// The fixture of the end-to-end tests of the page's views: the application against the real
// back end and the private keyring of scripts/with-keyring.sh, with verbs for the page (wait
// for an expression; click, type, press keys and drag through WebDriver's input actions, as a
// user does) and for the master-password dialog. It holds
// the keyring's master entry for the whole test, so tests never share a master record.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "e2e/app_session.h"
#include "e2e/user_input.h"
#include "fixtures/master_entry_lock.h"
#include "secrets/credential_store.h"

namespace sk::e2e {

inline constexpr std::chrono::milliseconds kViewWait(15000);
inline constexpr const char* kMasterPassword = "Richtig-Master-1";

class ViewsSession : public AppSession {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sites for the next start, written where the back end reads them.
  void write_sites(const nlohmann::json& sites);
  // Starts the application, scripted dialogs answered from `answers` (a JSON array), with
  // the variables `env` ("NAME=value") added.
  void start_page(const nlohmann::json& answers = nlohmann::json::array(),
                  const std::vector<std::string>& env = {});

  // Waits until `expression` is truthy and answers its value (a failure fails the test).
  nlohmann::json when(const std::string& expression);
  // Runs `script` (a function body) in the page and answers its result.
  nlohmann::json js(const std::string& script);
  // The user's pointer and keyboard. A verb acts on the first element of `selector` whose text
  // contains `text` ("" for any), once it can be reached; a failure fails the test.
  // Clicks it with the left button.
  void click(const std::string& selector, const std::string& text = "");
  void double_click(const std::string& selector, const std::string& text = "");
  // Clicks it with the right button, as for a context menu.
  void right_click(const std::string& selector, const std::string& text = "");
  // Moves the pointer onto it.
  void hover(const std::string& selector, const std::string& text = "");
  // Clicks into the field `selector`, selects its content with Control+A and types `value`.
  void type(const std::string& selector, const std::string& value);
  // Presses the keys of `chord` ("Control+Shift+U", "Enter", "Escape", "F2", "Delete").
  void press_keys(const std::string& chord);
  // Types `text` where the focus is (into the editor, say).
  void type_text(const std::string& text);
  // Presses on `from_selector`, moves in steps onto `to_selector` and releases there.
  void drag(const std::string& from_selector, const std::string& to_selector);
  // Presses on `selector` at `grab` (from its centre) and moves by (dx, dy) before releasing;
  // the pointer stops at the window's edge.
  void drag_by(const std::string& selector, int dx, int dy, Offset grab = {});
  // Chooses the option of `value` in the <select> `selector`.
  void choose(const std::string& selector, const std::string& value);
  // The same verbs answering their status, for a test that looks at a failure itself.
  UserInput user() { return UserInput(driver(), kViewWait, display()); }

  // The text of the newest page log message, once it is `expected` (or after the wait).
  std::string last_log(const std::string& expected);

  // Sets up the master password through the setup dialog that opens on a fresh profile.
  void set_up_master();

  std::string dialog_log() const;
  CredentialStore& keyring() { return *keyring_; }

 private:
  // Fails the test with `status`'s error and keeps a screenshot.
  void expect_done(const Status& status, const std::string& what);

  std::shared_ptr<CredentialStore> keyring_;
  std::optional<test::MasterEntryLock> lock_;
  std::filesystem::path answers_;
  std::filesystem::path dialog_log_;
};

// Completes the setup dialog that a page without a master password shows over everything,
// as a user would (pointer and keys); true once the dialog has closed, or at once when a master
// password exists already (then no setup dialog comes). For tests that need the page itself.
bool set_up_master_in_page(WebDriver& driver, const std::string& display);

// A JavaScript string literal of `text`.
std::string js_text(const std::string& text);

}  // namespace sk::e2e
