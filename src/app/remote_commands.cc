#include "app/remote_commands.h"

#include "ftp/connect.h"
#include "ftp/pools.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "sites/site_json.h"

namespace sk {

Result<std::string> test_site_connection(const Site& site,
                                         const std::optional<std::string>& password,
                                         CredentialStore& store) {
  auto conn = ftp_connect(site, password, store);
  if (!conn.ok()) return std::move(conn).take_error();
  const std::string root = normalize_remote_dir(conn->login_dir, site.remotePath);
  auto entries = list_remote_dir(*conn, root);
  if (!entries.ok()) {
    return fail("Login ok, aber Site-Root " + root +
                " nicht lesbar: " + ftp_error_text(entries.error()));
  }
  return "Verbunden. Site-Root " + root + " enthält " + std::to_string(entries->size()) +
         " Einträge.";
}

namespace {

Result<std::string> site_test(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site, args.record<Site>("site", site_from_value));
  SK_TRY_ARG(password, args.optional_text("password"));
  return reply_text(test_site_connection(site, password, *state->secrets));
}

Result<std::string> disconnect(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  disconnect_site(*state->pools, site_id);
  return reply_null();
}

}  // namespace

void add_remote_commands(CommandTable& table) {
  table.push_back({"site_test", RunsOn::Task, site_test});
  table.push_back({"disconnect", RunsOn::MainThread, disconnect});
}

}  // namespace sk
