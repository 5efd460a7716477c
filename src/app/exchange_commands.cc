#include "app/exchange_commands.h"

#include <algorithm>

#include "app/site_store.h"
#include "core/file_read.h"
#include "core/mutex.h"
#include "core/unicode.h"
#include "exchange/dreamweaver_import.h"
#include "exchange/export_file.h"
#include "exchange/folder_import.h"
#include "exchange/import_file.h"
#include "exchange/wine_registry.h"
#include "ftp/pools.h"
#include "master/master_state.h"
#include "secrets/wipe.h"
#include "sites/site_json.h"

namespace sk {
namespace {

// Copies of the listed sites, in list order; each site once, unknown ids ignored.
std::vector<Site> chosen_sites(const BackendState& state, const std::vector<std::string>& ids) {
  MutexLock lock(state.sites->lock);
  std::vector<Site> chosen;
  for (const Site& s : state.sites->sites)
    if (std::find(ids.begin(), ids.end(), s.id) != ids.end()) chosen.push_back(s);
  return chosen;
}

Result<std::string> export_sites(const AppHandle&, const BackendState& state, const Args& args) {
  auto ids = args.text_list("ids");
  if (!ids) return std::move(ids).take_error();
  auto path = args.text("path");
  if (!path) return std::move(path).take_error();
  auto password = args.text("password");
  if (!password) return std::move(password).take_error();
  {
    MutexLock lock(state.master->lock);
    if (auto st = require_unlocked(*state.master); !st) return std::move(st).take_error();
  }
  auto count = export_sites_to_file(chosen_sites(state, *ids), *path, *password, *state.secrets);
  wipe_secret(*password);
  return reply_u64(std::move(count));
}

// The import's work: derive the key and decrypt with no lock held (a file's costs may take
// seconds, and the main thread's commands take the site-list lock), then merge and sort under
// the lock. The outcome tells which stored sites were replaced, also when a credential write
// stopped the merge.
Result<MergeOutcome> merge_file(const BackendState& state, std::string_view text,
                                std::string_view password) {
  auto payload = open_export_text(text, password);
  if (!payload) return std::move(payload).take_error();
  MergeOutcome outcome;
  // A credential write that stops the merge leaves the entries before it in the list, unsaved.
  Status saved = change_sites(
      state,
      [&](std::vector<Site>& list) -> Status {
        outcome = merge_export_sites(list, *payload, *state.secrets);
        return outcome.failure ? Status(*outcome.failure) : Status();
      },
      /*keep_failed_change=*/true);
  wipe_export_payload(*payload);
  if (!saved && !outcome.failure) return std::move(saved).take_error();
  return outcome;
}

Result<std::string> import_sites(const AppHandle&, const BackendState& state, const Args& args) {
  auto path = args.text("path");
  if (!path) return std::move(path).take_error();
  auto password = args.text("password");
  if (!password) return std::move(password).take_error();
  auto text = read_import_file(*path);
  if (!text) return std::move(text).take_error();
  if (!is_valid_utf8(*text)) return fail(*path + ": stream did not contain valid UTF-8");
  auto outcome = merge_file(state, *text, *password);
  wipe_secret(*password);
  if (!outcome) return std::move(outcome).take_error();
  // A replaced site's idle connections were logged in with its old settings.
  for (const auto& id : outcome->replaced_ids) disconnect_site(*state.pools, id);
  if (outcome->failure) return std::move(*outcome->failure);
  return import_result_json(outcome->counts);
}

// Runs as a task. The registry is read and its definitions gathered with no lock held; only
// the merge, which looks each folder up once, holds the site-list lock.
Result<std::string> import_dreamweaver(const AppHandle&, const BackendState& state, const Args&) {
  const auto prefix = wine_prefix_folder();
  auto registry = Registry::read(prefix / "user.reg");
  if (!registry) return std::move(registry).take_error();
  uint64_t refused = 0;
  const std::vector<Site> candidates = dreamweaver_candidates(*registry, prefix, &refused);
  ImportResult result;
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    result = merge_dreamweaver_candidates(list, candidates);
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  result.skipped += refused;
  return import_result_json(result);
}

// Runs as a task. The folder is listed with no lock held; the merge holds the site-list lock.
Result<std::string> import_folders(const AppHandle&, const BackendState& state, const Args& args) {
  auto root = args.text("root");
  if (!root) return std::move(root).take_error();
  auto names = plain_subfolders(*root);
  if (!names) return std::move(names).take_error();
  ImportResult result;
  Status saved = change_sites(state, [&](std::vector<Site>& list) -> Status {
    result = add_folder_sites(list, *root, *names);
    return {};
  });
  if (!saved) return std::move(saved).take_error();
  return import_result_json(result);
}

}  // namespace

void add_exchange_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::Task,
                     {
                         {"export_sites", export_sites},
                         {"import_sites", import_sites},
                         {"import_dreamweaver", import_dreamweaver},
                         {"import_folders", import_folders},
                     });
}

}  // namespace sk
