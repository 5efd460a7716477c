#include "app/site_commands.h"

#include <algorithm>
#include <filesystem>

#include "app/site_store.h"
#include "app/splash.h"
#include "core/debug_log.h"
#include "core/mutex.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "ftp/pools.h"
#include "secrets/credential_store.h"
#include "secrets/wipe.h"
#include "sites/site_json.h"
#include "sites/site_list.h"
#include "sites/site_secrets.h"

namespace sk {
namespace {

// The sync history of a site, unless the id cannot name a file of the "sync" folder.
void remove_history_file(const BackendState& state, const std::string& id) {
  // An id such as "a/b" would lead into another folder, so the function returns without touching
  // the disk.
  if (id.empty() || id.find_first_of("/\\:") != std::string::npos) return;
  std::error_code ec;
  // With an error_code the call does not throw, and a file that does not exist is no error, so a
  // site without a history file leaves no line in the log.
  std::filesystem::remove(state.data_dir / "sync" / (id + ".json"), ec);
  if (ec) debug_log([&] { return "sync history of " + id + " not removed: " + ec.message(); });
}

Result<std::string> sites_list(const AppHandle&, const BackendState& state, const Args&) {
  std::vector<Site> copy;
  {
    MutexLock lock(state.sites->lock);
    copy = state.sites->sites;
  }
  JsonWriter out;
  write_list(out, copy, write_site);
  return out.take();
}

// The first site of `list` with exactly this id, or null.
Site* site_with_id(std::vector<Site>& list, const std::string& id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Site& s) { return s.id == id; });
  return it == list.end() ? nullptr : &*it;
}

Result<std::string> site_save(const AppHandle&, const BackendState& state, const Args& args) {
  auto sent = args.record<Site>("site", read_site);
  if (!sent) return std::move(sent).take_error();
  auto password = args.optional_text("password");
  if (!password) return std::move(password).take_error();
  Site site = std::move(*sent);
  if (site.id.empty()) site.id = new_uuid_v4();
  if (!is_acceptable_record_id(site.id)) return fail(kInvalidId);
  if (*password && !(*password)->empty()) {
    // A keyring write costs far more than a read: a password saved again unchanged (the form
    // sends it with every save) is left as it is.
    std::optional<std::string> stored = read_password(*state.secrets, site.id);
    const bool unchanged = stored && *stored == **password;
    if (stored) wipe_secret(*stored);
    if (!unchanged) {
      if (auto st = store_password(*state.secrets, site.id, **password); !st)
        return std::move(st).take_error();
    }
    site.hasPassword = true;
  }
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    if (Site* same = site_with_id(list, site.id)) {
      site.hasPassword = site.hasPassword || same->hasPassword;
      site.logins = same->logins;  // logins change only through the login commands
      *same = site;
    } else {
      list.push_back(site);
    }
    sort_sites(list);
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  disconnect_site(*state.pools, site.id);  // the next connection uses the saved settings
  return json_text(site, write_site);
}

Result<std::string> site_delete(const AppHandle&, const BackendState& state, const Args& args) {
  auto id = args.text("id");
  if (!id) return std::move(id).take_error();
  if (!is_acceptable_record_id(*id)) return fail(kInvalidId);
  // The login ids are copied under the lock; the keyring is asked only once it is released.
  // The site's secrets and history go only once the list without it is written.
  std::vector<std::string> login_ids;
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    for (const Site& doomed : list) {
      if (doomed.id != *id) continue;
      for (const auto& login : doomed.logins) login_ids.push_back(login.id);
      break;
    }
    std::erase_if(list, [&](const Site& s) { return s.id == *id; });
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  for (const auto& login_id : login_ids)
    delete_secret(*state.secrets, login_secret_key(*id, login_id));
  disconnect_site(*state.pools, *id);
  delete_secret(*state.secrets, *id);
  remove_history_file(state, *id);
  return reply_null();
}

Result<std::string> site_set_group(const AppHandle&, const BackendState& state, const Args& args) {
  auto ids = args.text_list("ids");
  if (!ids) return std::move(ids).take_error();
  auto group = args.text("group");
  if (!group) return std::move(group).take_error();
  for (const auto& id : *ids)
    if (!is_acceptable_record_id(id)) return fail(kInvalidId);
  const std::string trimmed = trim_white_space(*group);
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    for (auto& s : list)
      if (std::find(ids->begin(), ids->end(), s.id) != ids->end()) s.group = trimmed;
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  return reply_null();
}

Result<std::string> login_save(const AppHandle&, const BackendState& state, const Args& args) {
  auto site_id = args.text("siteId");
  if (!site_id) return std::move(site_id).take_error();
  auto sent = args.record<Login>("login", read_login);
  if (!sent) return std::move(sent).take_error();
  auto password = args.optional_text("password");
  if (!password) return std::move(password).take_error();
  Login login = std::move(*sent);
  if (login.id.empty()) login.id = new_uuid_v4();
  if (!is_acceptable_record_id(*site_id) || !is_acceptable_record_id(login.id))
    return fail(kInvalidId);
  // No password is stored for a site that does not exist.
  if (auto found = find_site(state, *site_id); !found) return std::move(found).take_error();
  if (*password && !(*password)->empty()) {
    if (auto st = store_password(*state.secrets, login_secret_key(*site_id, login.id), **password);
        !st)
      return std::move(st).take_error();
    login.hasPassword = true;
  }
  Site copy;
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    Site* site = site_with_id(list, *site_id);
    if (!site) return fail(kSiteNotFound);
    auto& logins = site->logins;
    auto lt = std::find_if(logins.begin(), logins.end(),
                           [&](const Login& l) { return l.id == login.id; });
    if (lt != logins.end()) {
      login.hasPassword = login.hasPassword || lt->hasPassword;
      *lt = login;
    } else {
      logins.push_back(login);
    }
    copy = *site;
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  return json_text(copy, write_site);
}

Result<std::string> login_delete(const AppHandle&, const BackendState& state, const Args& args) {
  auto site_id = args.text("siteId");
  if (!site_id) return std::move(site_id).take_error();
  auto login_id = args.text("loginId");
  if (!login_id) return std::move(login_id).take_error();
  if (!is_acceptable_record_id(*site_id) || !is_acceptable_record_id(*login_id))
    return fail(kInvalidId);
  Site copy;
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    Site* site = site_with_id(list, *site_id);
    if (!site) return fail(kSiteNotFound);
    std::erase_if(site->logins, [&](const Login& l) { return l.id == *login_id; });
    copy = *site;
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  delete_secret(*state.secrets, login_secret_key(*site_id, *login_id));
  return json_text(copy, write_site);
}

// Answers without waiting for the reveal, which may still be held back by the remaining splash
// time.
Result<std::string> app_ready(const AppHandle& app, const Args&) {
  reveal_main_window(app);
  return reply_null();
}

}  // namespace

void add_site_commands(CommandTable& table) {
  table.push_back({"app_ready", RunsOn::MainThread, app_ready});
  add_state_commands(table, RunsOn::MainThread,
                     {
                         {"sites_list", sites_list},
                         {"site_save", site_save},
                         {"site_delete", site_delete},
                         {"site_set_group", site_set_group},
                         {"login_save", login_save},
                         {"login_delete", login_delete},
                     });
}

}  // namespace sk
