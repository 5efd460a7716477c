// The fixture of the end-to-end tests of the page's views: the application against the real
// back end and the private keyring of scripts/with-keyring.sh, with verbs for the page (wait
// for an expression, type into a field, click) and for the master-password dialog. It holds
// the keyring's master entry for the whole test, so tests never share a master record.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "e2e/app_session.h"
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
  // Types `value` into the field `selector` as the user would (input and change events).
  void type(const std::string& selector, const std::string& value);
  // Clicks the first element of `selector` whose text contains `text` ("" for any).
  void click(const std::string& selector, const std::string& text = "");
  // The text of the newest page log message, once it is `expected` (or after the wait).
  std::string last_log(const std::string& expected);

  // Sets up the master password through the setup dialog that opens on a fresh profile.
  void set_up_master();

  std::string dialog_log() const;
  CredentialStore& keyring() { return *keyring_; }

 private:
  std::shared_ptr<CredentialStore> keyring_;
  std::optional<test::MasterEntryLock> lock_;
  std::filesystem::path answers_;
  std::filesystem::path dialog_log_;
};

// Completes the setup dialog that a page without a master password shows over everything,
// as a user would; true once the dialog has closed, or at once when a master password exists
// already (then no setup dialog comes). For tests that need the page itself.
bool set_up_master_in_page(WebDriver& driver);

// A JavaScript string literal of `text`.
std::string js_text(const std::string& text);

}  // namespace sk::e2e
