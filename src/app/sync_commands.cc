#include "app/sync_commands.h"

#include "app/site_store.h"
#include "core/json_reader.h"
#include "jobs/copy_job.h"
#include "jobs/drop_job.h"
#include "jobs/sync_apply.h"
#include "local/local_path.h"
#include "sync/compare.h"
#include "sync/mark_same.h"
#include "sync/scan_progress.h"

namespace sk {
namespace {

TreeAccess tree_access(const BackendState& state) {
  return TreeAccess{*state.pools, *state.secrets, state.data_dir, *state.history_lock};
}

Result<std::string> sync_compare(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.optional_name("rel"));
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
  SK_TRY_ARG(rels, args.name_list("rels"));
  SK_TRY_ARG(site, find_site(*state, site_id));
  if (auto st = check_no_nul_in(rels); !st) return std::move(st).take_error();
  return reply_u64(mark_same(tree_access(*state), site, rels));
}

// A missing `deletes` reads as no deletions.
Result<std::vector<SyncDelete>> optional_deletes(const Args& args) {
  auto deletes = args.optional_record<std::vector<SyncDelete>>("deletes", read_sync_deletes);
  if (!deletes) return std::move(deletes).take_error();
  return deletes->value_or(std::vector<SyncDelete>());
}

Result<std::string> sync_apply(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(uploads, args.name_list("uploads"));
  SK_TRY_ARG(downloads, args.name_list("downloads"));
  SK_TRY_ARG(deletes, optional_deletes(args));
  SK_TRY_ARG(site, find_site_with_folder(*state, site_id));
  for (const auto* list : {&uploads, &downloads}) {
    if (auto st = check_no_nul_in(*list); !st) return std::move(st).take_error();
  }
  for (const SyncDelete& d : deletes) {
    if (auto st = check_no_nul(d.rel); !st) return std::move(st).take_error();
  }
  SyncRequest request{std::move(uploads), std::move(downloads), std::move(deletes)};
  return std::to_string(start_sync_job(app, *state, std::move(site), std::move(request)));
}

Result<std::string> copy_items(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(from, args.text("from"));
  SK_TRY_ARG(items, args.record<std::vector<CopyItem>>("items", read_copy_items));
  SK_TRY_ARG(to, args.text("to"));
  SK_TRY_ARG(dest, args.name("dest"));
  CopyRequest request{from == "remote", to == "remote", std::move(items), std::move(dest)};
  const bool remote_only = request.from_remote && request.to_remote;
  SK_TRY_ARG(site,
             remote_only ? find_site(*state, site_id) : find_site_with_folder(*state, site_id));
  if (auto st = check_no_nul(request.dest); !st) return std::move(st).take_error();
  for (const CopyItem& item : request.items) {
    if (auto st = check_no_nul(item.rel); !st) return std::move(st).take_error();
  }
  return std::to_string(start_copy_job(app, *state, std::move(site), std::move(request)));
}

Result<std::string> drop_paths(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(paths, args.name_list("paths"));
  SK_TRY_ARG(side, args.text("side"));
  SK_TRY_ARG(dest, args.name("dest"));
  DropRequest request{std::move(paths), side == "remote", std::move(dest)};
  SK_TRY_ARG(site, request.to_remote ? find_site(*state, site_id)
                                     : find_site_with_folder(*state, site_id));
  if (auto st = check_no_nul(request.dest); !st) return std::move(st).take_error();
  if (auto st = check_no_nul_in(request.paths); !st) return std::move(st).take_error();
  return std::to_string(start_drop_job(app, *state, std::move(site), std::move(request)));
}

}  // namespace

void add_sync_commands(CommandTable& table) {
  table.push_back({"sync_compare", RunsOn::Task, sync_compare});
  table.push_back({"sync_mark_same", RunsOn::Task, sync_mark_same});
  table.push_back({"sync_apply", RunsOn::MainThread, sync_apply});
  table.push_back({"copy_items", RunsOn::MainThread, copy_items});
  table.push_back({"drop_paths", RunsOn::MainThread, drop_paths});
}

}  // namespace sk
