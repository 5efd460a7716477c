#include "app/sync_commands.h"

#include "app/site_store.h"
#include "jobs/compare.h"
#include "jobs/mark_same.h"
#include "jobs/scan_progress.h"
#include "local/local_path.h"

namespace sk {
namespace {

TreeAccess tree_access(const BackendState& state) {
  return TreeAccess{*state.pools, *state.secrets, state.data_dir, *state.history_lock};
}

Status check_no_nul_in(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    if (auto st = check_no_nul(t); !st) return st;
  }
  return {};
}

Result<std::string> sync_compare(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.optional_text("rel"));
  SK_TRY_ARG(site, find_site(*state, site_id));
  if (rel) {
    if (auto st = check_no_nul(*rel); !st) return std::move(st).take_error();
  }
  auto rows = compare_trees(
      tree_access(*state), site, rel, [&](const std::string& kind, const std::string& folder) {
        if (app.events) app.events->emit(kProgressEvent, scan_progress_json(site.id, kind, folder));
      });
  if (!rows) return std::move(rows).take_error();
  return compare_rows_json(*rows);
}

Result<std::string> sync_mark_same(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rels, args.text_list("rels"));
  SK_TRY_ARG(site, find_site(*state, site_id));
  if (auto st = check_no_nul_in(rels); !st) return std::move(st).take_error();
  return reply_u64(mark_same(tree_access(*state), site, rels));
}

}  // namespace

void add_sync_commands(CommandTable& table) {
  table.push_back({"sync_compare", RunsOn::Task, sync_compare});
  table.push_back({"sync_mark_same", RunsOn::Task, sync_mark_same});
}

}  // namespace sk
