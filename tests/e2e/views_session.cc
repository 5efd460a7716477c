#include "e2e/views_session.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "core/file_write.h"
#include "fixtures/private_keyring.h"

namespace sk::e2e {

std::string js_text(const std::string& text) {
  return nlohmann::json(text).dump();
}

void ViewsSession::SetUp() {
  // Outside the private keyring these tests would replace the user's own master record.
  SK_REQUIRE_PRIVATE_KEYRING();
  AppSession::SetUp();
  keyring_ = make_secret_service_store();
  lock_.emplace(*keyring_);
  ASSERT_TRUE(lock_->held()) << "the master entry stayed busy";
  answers_ = home() / "answers.json";
  dialog_log_ = home() / "dialogs.jsonl";
}

void ViewsSession::TearDown() {
  AppSession::TearDown();
  lock_.reset();
}

void ViewsSession::write_sites(const nlohmann::json& sites) {
  std::filesystem::create_directories(data_dir());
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

void ViewsSession::type(const std::string& selector, const std::string& value) {
  when("document.querySelector(" + js_text(selector) + ")");
  js("const e = document.querySelector(" + js_text(selector) +
     "); e.focus(); e.value = " + js_text(value) +
     "; e.dispatchEvent(new Event('input', {bubbles: true}));"
     " e.dispatchEvent(new Event('change', {bubbles: true})); return true;");
}

void ViewsSession::click(const std::string& selector, const std::string& text) {
  const std::string find = "[...document.querySelectorAll(" + js_text(selector) +
                           ")].find((e) => e.textContent.includes(" + js_text(text) + "))";
  when(find);
  js("const e = " + find + "; e.click(); return true;");
}

std::string ViewsSession::last_log(const std::string& expected) {
  const std::string newest = "document.querySelector('.statusbar .last-log')?.textContent";
  driver().wait_until("return " + newest + " === " + js_text(expected) + ";", kViewWait);
  auto text = js("return " + newest + " ?? '';");
  return text.is_string() ? text.get<std::string>() : "";
}

bool set_up_master_in_page(WebDriver& driver) {
  auto closed = driver.execute_async(R"(
    const [password, done] = arguments;
    const until = Date.now() + 15000;
    const later = (f) => (Date.now() > until ? done(false) : setTimeout(f, 50));
    const closed = () => (document.querySelector('.master-modal') ? later(closed) : done(true));
    const fill = () => {
      const form = document.querySelector('.master-modal');
      if (!form) return later(fill);
      for (const [name, value] of [['password', password], ['repeat', password],
                                   ['email', 'kunde@example.org']]) {
        const input = form.querySelector(`input[name=${name}]`);
        input.value = value;
        input.dispatchEvent(new Event('input', {bubbles: true}));
      }
      form.querySelector('button[type=submit]').click();
      closed();
    };
    // A master password left by an earlier test means no setup dialog comes.
    window.__stagekeeper.invoke('master_status', {}).then(
        (status) => (status.configured ? done(true) : fill()), () => done(false));)",
                                     nlohmann::json::array({kMasterPassword}));
  return closed && *closed == true;
}

void ViewsSession::set_up_master() {
  ASSERT_TRUE(set_up_master_in_page(driver())) << "the setup dialog did not close";
  EXPECT_EQ(last_log("Master password set up"), "Master password set up");
}

std::string ViewsSession::dialog_log() const {
  auto text = read_file(dialog_log_);
  return text ? *text : "";
}

}  // namespace sk::e2e
