#include "app/master_commands.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include "core/mutex.h"
#include "master/master_password.h"
#include "secrets/wipe.h"
#include "sites/site_secrets.h"

namespace sk {
namespace {

// Wipes the texts it was given (null ones are skipped) when the command body leaves, whichever way
// it does.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::initializer_list<std::string*> texts) : texts_(texts) {}
  ~WipeOnExit() {
    for (auto* t : texts_)
      if (t) wipe_secret(*t);
  }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::vector<std::string*> texts_;
};

std::string* text_of(std::optional<std::string>& text) {
  return text ? &*text : nullptr;
}

Result<std::string> master_status(const AppHandle&, const BackendState& state, const Args&) {
  auto read = read_master_status(*state.master, *state.secrets);
  if (!read) return std::move(read).take_error();
  return master_status_json(*read);
}

Result<std::string> master_lock(const AppHandle&, const BackendState& state, const Args&) {
  MutexLock hold(state.master->lock);
  state.master->unlocked_until.reset();
  return reply_null();
}

// The secret under `key` once the gate lets it out; the store is read only after the master
// lock has been released. The callers check the ids, so `key` never names the master record.
Result<std::string> reveal(const BackendState& state, const std::string& key) {
  {
    MutexLock hold(state.master->lock);
    if (auto st = require_unlocked(*state.master); !st) return std::move(st).take_error();
  }
  auto secret = read_secret(*state.secrets, key);
  if (!secret) return std::move(secret).take_error();
  if (!*secret) return fail(kNoPasswordStored);
  std::string answer = json_string(**secret);
  wipe_secret(**secret);
  return answer;
}

// The site id is checked first: one that cannot name a credential could name another secret
// (the master record, or a login's entry through an id holding ":"). A login id is joined as
// it is: behind a site id without ":" it can only name that site's logins.
Result<std::string> ftp_password(const AppHandle&, const BackendState& state, const Args& args) {
  auto site_id = args.text("siteId");
  if (!site_id) return std::move(site_id).take_error();
  if (!is_acceptable_record_id(*site_id)) return fail(kInvalidId);
  return reveal(state, *site_id);
}

Result<std::string> login_password(const AppHandle&, const BackendState& state, const Args& args) {
  auto site_id = args.text("siteId");
  if (!site_id) return std::move(site_id).take_error();
  auto login_id = args.text("loginId");
  if (!login_id) return std::move(login_id).take_error();
  if (!is_acceptable_record_id(*site_id)) return fail(kInvalidId);
  return reveal(state, login_secret_key(*site_id, *login_id));
}

Result<std::string> master_setup(const AppHandle&, const BackendState& state, const Args& args) {
  auto password = args.text("password");
  if (!password) return std::move(password).take_error();
  WipeOnExit wipe{&*password};
  auto email = args.text("email");
  if (!email) return std::move(email).take_error();
  return reply_status(setup_master(*state.master, *state.secrets, *password, *email));
}

Result<std::string> master_unlock(const AppHandle&, const BackendState& state, const Args& args) {
  auto password = args.text("password");
  if (!password) return std::move(password).take_error();
  WipeOnExit wipe{&*password};
  return reply_status(unlock_master(*state.master, *state.secrets, *password));
}

Result<std::string> master_change(const AppHandle&, const BackendState& state, const Args& args) {
  auto current = args.text("current");
  if (!current) return std::move(current).take_error();
  WipeOnExit wipe_current{&*current};
  auto password = args.optional_text("password");
  if (!password) return std::move(password).take_error();
  WipeOnExit wipe_password{text_of(*password)};
  auto email = args.optional_text("email");
  if (!email) return std::move(email).take_error();
  return reply_status(change_master(*state.master, *state.secrets, *current, *password, *email));
}

}  // namespace

void add_master_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::MainThread,
                     {
                         {"master_status", master_status},
                         {"master_lock", master_lock},
                         {"ftp_password", ftp_password},
                         {"login_password", login_password},
                     });
  add_state_commands(table, RunsOn::Task,
                     {
                         {"master_setup", master_setup},
                         {"master_unlock", master_unlock},
                         {"master_change", master_change},
                     });
}

}  // namespace sk
