#include "app/remote_commands.h"

#include <vector>

#include "app/site_store.h"
#include "core/memory_release.h"
#include "core/os_error.h"
#include "ftp/connect.h"
#include "ftp/pools.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree.h"
#include "ftp/retry.h"
#include "ftp/site_delete.h"
#include "local/local_path.h"
#include "secrets/no_secrets.h"
#include "sites/site_json.h"
#include "sites/site_secrets.h"
#include "sync/sync_history.h"

namespace sk {

Result<std::string> test_site_connection(const Site& site,
                                         const std::optional<std::string>& password,
                                         CredentialStore& store, std::chrono::milliseconds idle) {
  IoWait wait;
  wait.idle = idle;
  auto conn = ftp_connect(site, password, store, wait);
  if (!conn.ok()) return std::move(conn).take_error();
  // The root depends on the folder the server put this login in, so it can only be worked out
  // after connecting.
  const std::string root = normalize_remote_dir(conn->login_dir, site.remotePath);
  auto entries = list_remote_dir(*conn, root);
  if (!entries.ok()) {
    // Login has succeeded by this point; the text says so, to tell a wrong remote path from wrong
    // login data.
    return fail("Login ok, aber Site-Root " + root +
                " nicht lesbar: " + ftp_error_text(entries.error()));
  }
  return "Verbunden. Site-Root " + root + " enthält " + std::to_string(entries->size()) +
         " Einträge.";
}

namespace {

Result<std::string> site_test(const AppHandle&, const BackendState& state, const Args& args) {
  auto site = args.record<Site>("site", read_site);
  if (!site) return std::move(site).take_error();
  auto password = args.optional_text("password");
  if (!password) return std::move(password).take_error();
  if (!is_acceptable_record_id(site->id)) return fail(kInvalidId);
  // The stored password goes only to the server its site is saved with; a form that names
  // another host, port or user logs in with what was typed, also when that is nothing.
  auto saved = find_site(state, site->id);
  NoSecrets none;
  CredentialStore& secrets = saved && same_ftp_account(*saved, *site) ? *state.secrets : none;
  return reply_text(test_site_connection(*site, *password, secrets, state.pools->idle_timeout));
}

Result<std::string> remote_list(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_item(state, args, SiteNeed::Site);
  if (!item) return std::move(item).take_error();
  const Site& site = item->site;
  const std::string& rel = item->rel;
  size_t count = 0;
  auto answer = [&]() -> Result<std::string> {
    auto entries = with_pooled_conn(
        *state.pools, *state.secrets, site, false,
        [&](PooledConn& conn) { return list_remote_dir(conn, remote_path_of(conn, site, rel)); });
    if (!entries) return std::move(entries).take_error();
    count = entries->size();
    return file_entries_json(*entries);
  }();
  // The entries and the reading of a large listing are freed by now: their pages go back.
  if (count >= kLargeListingEntries) release_freed_memory();
  return answer;
}

// Deletes the item, answering what the server refused inside a folder. A folder that the
// server lists as a link is removed like a file, so its target is never entered.
Result<std::vector<std::string>> delete_remote_item(const BackendState& state, const Site& site,
                                                    const std::string& rel, bool is_dir) {
  Result<bool> link = !is_dir;  // a file goes like a link
  if (is_dir) {
    link = with_pooled_conn(*state.pools, *state.secrets, site, false,
                            [&](PooledConn& conn) -> FtpResult<bool> {
                              auto found = find_remote_entry(conn, remote_path_of(conn, site, rel));
                              if (!found) return std::move(found).take_error();
                              return found->has_value() && (*found)->link;
                            });
  }
  if (!link) return std::move(link).take_error();
  if (!*link) return delete_site_folder(*state.pools, *state.secrets, site, rel);
  Status deleted =
      with_pooled_conn(*state.pools, *state.secrets, site, false, [&](PooledConn& conn) {
        return delete_remote_tree(conn, remote_path_of(conn, site, rel), false);
      });
  if (!deleted) return std::move(deleted).take_error();
  return std::vector<std::string>{};
}

Result<std::string> remote_delete(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_rel_args(state, args);
  if (!item) return std::move(item).take_error();
  const std::string& rel = item->rel;
  auto is_dir = args.flag("isDir");
  if (!is_dir) return std::move(is_dir).take_error();
  auto site = item->call.site(SiteNeed::Site, rel);
  if (!site) return std::move(site).take_error();
  if (names_remote_root(rel)) return fail(kSiteFolderDeleteText);
  auto refused = delete_remote_item(state, *site, rel, *is_dir);
  if (!refused) return std::move(refused).take_error();
  // Part of the folder is still there: its history stays, and the first refusal is the answer.
  if (!refused->empty()) return fail(refused->front());
  return reply_status(prune_sync_history(state.data_dir, *state.history_lock, site->id, rel));
}

Result<std::string> remote_mkdir(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_item(state, args, SiteNeed::Site);
  if (!item) return std::move(item).take_error();
  const Site& site = item->site;
  const std::string& rel = item->rel;
  Status made = with_pooled_conn(*state.pools, *state.secrets, site, false, [&](PooledConn& conn) {
    return make_remote_dir(conn, remote_path_of(conn, site, rel));
  });
  return reply_status(std::move(made));
}

Result<std::string> remote_rename(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_rename(state, args, SiteNeed::Site);
  if (!item) return std::move(item).take_error();
  const Site& site = item->site;
  const std::string& from = item->from;
  const std::string& to = item->to;
  Status renamed =
      with_pooled_conn(*state.pools, *state.secrets, site, false, [&](PooledConn& conn) {
        return rename_remote(conn, remote_path_of(conn, site, from),
                             remote_path_of(conn, site, to));
      });
  return reply_status(std::move(renamed));
}

Result<std::string> disconnect(const AppHandle&, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  disconnect_site(*state.pools, call->site_id);
  return reply_null();
}

}  // namespace

void add_remote_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::Task,
                     {
                         {"remote_list", remote_list},
                         {"remote_delete", remote_delete},
                         {"remote_mkdir", remote_mkdir},
                         {"remote_rename", remote_rename},
                         {"site_test", site_test},
                     });
  add_state_commands(table, RunsOn::MainThread, {{"disconnect", disconnect}});
}

}  // namespace sk
