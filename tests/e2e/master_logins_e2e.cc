// The master password and the logins view against the real back end and keyring: the setup
// that a fresh profile asks for, locking, revealing a stored password through the unlock
// dialog, and a saved login whose secret lives only in the keyring.
#include <fstream>

#include "core/file_write.h"
#include "e2e/views_session.h"
#include "fixtures/https_stub.h"
#include "master/reset.h"

namespace sk::e2e {
namespace {

// Also the keyring key of the site's FTP password. A login of the site is stored under this id, a
// colon and the login's own id.
constexpr const char* kSiteId = "5f0c8a52-3c1e-4c57-9d7e-2b8f1a6c0e11";

// hasPassword is only a flag here. A test that reveals the FTP password has to write the secret to
// the keyring itself, under kSiteId.
nlohmann::json shop_site() {
  return nlohmann::json::array({{{"id", kSiteId},
                                 {"name", "Shop"},
                                 {"host", "ftp.shop.test"},
                                 {"port", 2121},
                                 {"user", "shopftp"},
                                 {"webUrl", "https://shop.test"},
                                 {"hasPassword", true}}});
}

class MasterAndLogins : public ViewsSession {
 protected:
  // Waits for an FTP row, so a site must have been written before the page starts.
  void open_logins() {
    click(".tabs > button", "Logins");
    when("document.querySelector('.logins-view .ftp-row')");
  }
  // The text of `selector`, once it is `expected` (or after the wait) when that is given.
  std::string text_of(const std::string& selector, const std::string& expected = "") {
    // With ?. a missing element gives undefined instead of a script error, so the text can be
    // polled before the element exists.
    const std::string text =
        "document.querySelector(" + js_text(selector) + ")?.textContent.trim()";
    // The result of this wait is dropped on purpose: after a timeout the text that is really there
    // is read below, and the caller's comparison reports it. Pass `expected` when the element may
    // still hold an older text, as the dialog's heading does when it changes from "Enter master
    // password" to "Reset master password".
    if (!expected.empty())
      driver().wait_until("return " + text + " === " + js_text(expected), kViewWait);
    auto t = when(text);
    return t.is_string() ? t.get<std::string>() : "";
  }
};

TEST_F(MasterAndLogins, FreshProfileMustSetUpTheMasterPasswordBeforeAnythingElse) {
  start_page();
  EXPECT_EQ(text_of(".master-modal .modal-head b"), "Set up master password");
  // Neither a close button nor "Cancel", and Escape leaves the dialog open.
  EXPECT_EQ(js("return document.querySelectorAll('.master-modal .modal-head button, "
               ".master-actions button:not([type=submit])').length;"),
            0);
  press_keys("Escape");
  // Seven characters, one short of the minimum of eight, and the same in both fields, so that only
  // the length can be refused.
  type(".master-modal input[name=password]", "kurz123");
  type(".master-modal input[name=repeat]", "kurz123");
  click(".master-modal button[type=submit]");
  EXPECT_EQ(text_of(".master-modal .error-text"), "At least 8 characters");
  // The refused attempt must leave no master key behind; the same lookup finds one after the real
  // setup below.
  EXPECT_TRUE(keyring().read(kMasterKey).kind == SecretLookup::Kind::Missing);

  set_up_master();
  EXPECT_EQ(when("document.querySelector('.tabs .master-lock.unlocked')?.title"),
            "Passwords are unlocked – click to lock");
  EXPECT_TRUE(keyring().read(kMasterKey).kind == SecretLookup::Kind::Found);
}

TEST_F(MasterAndLogins, RevealAfterLockingAsksForTheMasterPasswordAndThenShowsIt) {
  // Stored under the bare site id, which is where the reveal of the FTP row finds it.
  ASSERT_TRUE(keyring().write(kSiteId, "ftp-geheim-42"));
  write_sites(shop_site());
  start_page();
  set_up_master();
  open_logins();
  EXPECT_EQ(text_of(".ftp-row td:nth-child(2)"), "ftp.shop.test:2121");
  // The mask has eight dots while the password has 13 characters, so it does not give away the
  // length.
  EXPECT_EQ(text_of(".ftp-row .pw"), "••••••••");

  click(".tabs .master-lock.unlocked");
  // The lock must have taken effect before "show" is clicked, otherwise the password could appear
  // without the dialog this test is about.
  when("document.querySelector('.tabs .master-lock:not(.unlocked)')");
  click(".ftp-row button", "show");
  EXPECT_EQ(text_of(".master-modal .modal-head b"), "Enter master password");

  // The right password with a space after it has to fail, which shows that the input is not
  // trimmed before the check.
  type(".master-modal input[name=password]", std::string(kMasterPassword) + " ");
  click(".master-modal button[type=submit]");
  EXPECT_EQ(text_of(".master-modal .error-text", "Wrong master password"), "Wrong master password");

  type(".master-modal input[name=password]", kMasterPassword);
  click(".master-modal button[type=submit]");
  // One click: the reveal goes on by itself after the unlock.
  EXPECT_EQ(when("document.querySelector('.master-modal') === null && "
                 "document.querySelector('.ftp-row .pw').textContent"),
            "ftp-geheim-42");
  EXPECT_EQ(text_of(".ftp-row td:nth-child(4) button"), "hide");

  // Locking hides it again at once.
  click(".tabs .master-lock.unlocked");
  // The && yields false until the mask is back and then the text itself, so the wait ends on the
  // value that is compared.
  EXPECT_EQ(when("document.querySelector('.ftp-row .pw').textContent === '••••••••' && "
                 "document.querySelector('.ftp-row .pw').textContent"),
            "••••••••");
}

TEST_F(MasterAndLogins, DismissedUnlockShowsAndLogsNothing) {
  ASSERT_TRUE(keyring().write(kSiteId, "ftp-geheim-42"));
  write_sites(shop_site());
  start_page();
  set_up_master();
  open_logins();
  click(".tabs .master-lock.unlocked");
  when("document.querySelector('.tabs .master-lock:not(.unlocked)')");
  click(".ftp-row button", "show");
  click(".master-actions button", "Cancel");
  when("document.querySelector('.master-modal') === null");
  EXPECT_EQ(text_of(".ftp-row .pw"), "••••••••");
  // The setup message is still the last one, so the cancelled unlock logged neither an error nor a
  // success after it.
  EXPECT_EQ(last_log("Master password set up"), "Master password set up");
}

TEST_F(MasterAndLogins, SavedLoginKeepsItsSecretOnlyInTheKeyring) {
  // A distinctive text, because the checks below search whole files and page contents for it.
  const std::string secret = "cms-Geheimnis-7319";
  write_sites(shop_site());
  start_page();
  set_up_master();
  open_logins();
  click(".logins-view .toolbar button", "+ New login");
  // The form starts with the webUrl of the site.
  EXPECT_EQ(when("document.querySelector('.login-form input[name=url]')?.value"),
            "https://shop.test");
  type(".login-form input[name=label]", "Contao Backend");
  type(".login-form input[name=user]", "redaktion");
  type(".login-form input[name=password]", secret);
  type(".login-form textarea[name=note]", "2FA über Handy");
  click(".login-form button[type=submit]");
  EXPECT_EQ(last_log("Login saved: Contao Backend"), "Login saved: Contao Backend");
  when("document.querySelector('.login-form') === null");

  // Read as raw text so that the search for the secret covers the whole file, not just the fields
  // known to the parser.
  std::ifstream in(data_dir() / "sites.json");
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto sites = nlohmann::json::parse(stored);
  // An assertion that ends the test, since the lines below index the first login.
  ASSERT_EQ(sites[0]["logins"].size(), 1u);
  const std::string login_id = sites[0]["logins"][0]["id"];
  EXPECT_EQ(sites[0]["logins"][0]["hasPassword"], true);
  EXPECT_EQ(keyring().read(std::string(kSiteId) + ":" + login_id).secret, secret);

  EXPECT_EQ(stored.find(secret), std::string::npos) << "secret in sites.json";
  // Object.entries covers the keys as well as the values.
  auto storage = js("return JSON.stringify(Object.entries(localStorage));");
  EXPECT_EQ(storage.get<std::string>().find(secret), std::string::npos) << "secret stored";
  click(".statusbar button");
  auto log = when("document.querySelector('.log')?.textContent");
  EXPECT_EQ(log.get<std::string>().find(secret), std::string::npos) << "secret in the log";
  auto app_log = read_file(home() / "logs" / "app.log");
  // An unreadable log counts as position 0, which differs from npos, so the check fails instead of
  // passing without having looked.
  EXPECT_EQ(app_log ? app_log->find(secret) : 0, std::string::npos) << "secret in app output";

  // The row shows the login with its password hidden, and reveals it from the keyring.
  const std::string row = "tr[data-key=" + js_text(login_id) + "]";
  EXPECT_EQ(text_of(row + " .pw"), "••••••••");
  click(row + " button", "show");
  EXPECT_EQ(when("document.querySelector(" + js_text(row + " .pw") +
                 ").textContent !== "
                 "'••••••••' && document.querySelector(" +
                 js_text(row + " .pw") + ").textContent"),
            secret);
}

TEST_F(MasterAndLogins, ForgottenPasswordIsReplacedWithTheMailedCode) {
  test::HttpsStub service;
  ASSERT_TRUE(service.running()) << service.error();
  service.set_route(kResetMailPath, test::StubRoute::answer(200));
  // The environment points the application at the local stub and names the stub's certificate
  // file, so the reset mail request ends up there.
  start_page(nlohmann::json::array(),
             {"STAGEKEEPER_SERVICE_URL=" + service.base_url(),
              "STAGEKEEPER_CA_FILE=" + service.ca_file().string(),
              "STAGEKEEPER_RESET_TOKEN=twrt-0123456789abcdef0123456789abcdef0123456789abcdef"});
  set_up_master();
  click(".tabs .master-lock.unlocked");
  // Clicking the closed lock opens the unlock dialog, which offers the reset.
  click(".tabs .master-lock:not(.unlocked)");
  EXPECT_EQ(text_of(".master-modal .modal-head b"), "Enter master password");
  EXPECT_EQ(when("document.querySelector('.master-forgot button')?.title"),
            "Send code to ku•••@example.org");
  click(".master-forgot button");
  EXPECT_EQ(text_of(".master-modal .modal-head b", "Reset master password"),
            "Reset master password")
      << js("return document.querySelector('.master-modal .error-text')?.textContent ?? '';");
  EXPECT_EQ(text_of(".master-modal p.muted"),
            "A code was sent to ku•••@example.org. It is valid for 30 minutes.");
  EXPECT_EQ(when("document.activeElement?.name"), "code");
  // The update check at start asks the same service; the reset mail is its own request.
  std::string code;
  // Takes the code from the request body, as the mail's recipient would get it. Without such a
  // request it stays empty and the length check ends the test.
  for (const auto& r : service.requests()) {
    if (r.path == kResetMailPath) code = nlohmann::json::parse(r.body)["code"];
  }
  ASSERT_EQ(code.size(), 6u);

  // Always a wrong code: 000000 normally, and 111111 in the one case where 000000 is the real one.
  type(".master-modal input[name=code]", code == "000000" ? "111111" : "000000");
  type(".master-modal input[name=password]", "Neues-Master-2");
  type(".master-modal input[name=repeat]", "Neues-Master-3");
  // The mismatch is reported while typing, before any submit.
  EXPECT_EQ(text_of(".master-modal .error-text"), "The passwords do not match");
  type(".master-modal input[name=repeat]", "Neues-Master-2");
  click(".master-modal button[type=submit]");
  EXPECT_EQ(text_of(".master-modal .error-text", "Wrong code"), "Wrong code");

  // Only the code is entered again: one wrong try neither uses up the mailed code nor clears the
  // new passwords.
  type(".master-modal input[name=code]", code);
  click(".master-modal button[type=submit]");
  EXPECT_EQ(last_log("Master password reset"), "Master password reset");
  // The !! turns the element into a plain true for the comparison. The reset leaves the passwords
  // unlocked, with no further prompt.
  EXPECT_EQ(when("document.querySelector('.master-modal') === null && "
                 "!!document.querySelector('.tabs .master-lock.unlocked')"),
            true);
}

}  // namespace
}  // namespace sk::e2e
