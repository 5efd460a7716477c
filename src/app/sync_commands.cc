/*
 * Turns the page's named arguments into calls on the tree functions and the job starters, and
 * their results into reply text. Each handler goes the same way: site_args, then its own
 * arguments, then the site lookup, which is given names from those arguments, and the work last.
 * The first step that fails returns its error at once, so no job starts from a request that was
 * only partly read.
 */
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

// The pools, the secrets and the history lock are dereferenced here, so all three pointers must be
// set in `state`.
TreeAccess tree_access(const BackendState& state) {
  return TreeAccess{*state.pools, *state.secrets, state.data_dir, *state.history_lock};
}

Result<std::string> sync_compare(const AppHandle& app, const BackendState& state,
                                 const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto rel = args.optional_name("rel");
  if (!rel) return std::move(rel).take_error();
  auto site = call->site(SiteNeed::Site, *rel);
  if (!site) return std::move(site).take_error();
  // The progress callback borrows `app` and `site` by reference, so it is good only while this
  // call is running.
  auto rows = compare_trees(
      tree_access(state), *site, *rel, [&](const std::string& kind, const std::string& folder) {
        // Without an event channel the comparison still runs; it just reports no progress.
        if (app.events)
          app.events->emit(kProgressEvent, scan_progress_json(site->id, kind, folder));
      });
  if (!rows) return std::move(rows).take_error();
  return compare_rows_json(*rows);
}

Result<std::string> sync_mark_same(const AppHandle&, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto rels = args.name_list("rels");
  if (!rels) return std::move(rels).take_error();
  auto site = call->site(SiteNeed::Site, *rels);
  if (!site) return std::move(site).take_error();
  return reply_u64(mark_same(tree_access(state), *site, *rels));
}

// A missing `deletes` reads as no deletions.
Result<std::vector<SyncDelete>> optional_deletes(const Args& args) {
  auto deletes = args.optional_record<std::vector<SyncDelete>>("deletes", read_sync_deletes);
  if (!deletes) return std::move(deletes).take_error();
  // Two layers are told apart here: the outer result has failed when the argument could not be
  // read, which returned above, while the inner optional is empty when there was none, and that
  // alone becomes an empty list.
  return deletes->value_or(std::vector<SyncDelete>());
}

Result<std::string> sync_apply(const AppHandle& app, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto uploads = args.name_list("uploads");
  if (!uploads) return std::move(uploads).take_error();
  auto downloads = args.name_list("downloads");
  if (!downloads) return std::move(downloads).take_error();
  auto deletes = optional_deletes(args);
  if (!deletes) return std::move(deletes).take_error();
  auto site = call->site(SiteNeed::Folder, *uploads, *downloads);
  if (!site) return std::move(site).take_error();
  // The lookup above was given the uploads and downloads but not the deletions, so their paths are
  // checked for NUL here, before anything starts.
  for (const SyncDelete& d : *deletes) {
    if (auto st = check_no_nul(d.rel); !st) return std::move(st).take_error();
  }
  // This moves the three lists away, so the lookup and the loop that read them must stay above it.
  SyncRequest request{std::move(*uploads), std::move(*downloads), std::move(*deletes)};
  return std::to_string(start_sync_job(app, state, std::move(*site), std::move(request)));
}

Result<std::vector<CopyItem>> copy_items_arg(const Args& args) {
  return args.record<std::vector<CopyItem>>("items", read_copy_items);
}

Result<std::string> copy_items(const AppHandle& app, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto from = args.text("from");
  if (!from) return std::move(from).take_error();
  auto items = copy_items_arg(args);
  if (!items) return std::move(items).take_error();
  auto to = args.text("to");
  if (!to) return std::move(to).take_error();
  auto dest = args.name("dest");
  if (!dest) return std::move(dest).take_error();
  // Any text other than "remote" counts as not remote and raises no error: from "remote" to
  // "local" gives true, false.
  CopyRequest request{*from == "remote", *to == "remote", std::move(*items), std::move(*dest)};
  const bool remote_only = request.from_remote && request.to_remote;
  // Only a copy with both ends remote asks for SiteNeed::Site; remote to local, or the reverse,
  // asks for SiteNeed::Folder. The name is read from the request because `dest` has already been
  // moved into it.
  auto site = call->site(remote_only ? SiteNeed::Site : SiteNeed::Folder, request.dest);
  if (!site) return std::move(site).take_error();
  for (const CopyItem& item : request.items) {
    if (auto st = check_no_nul(item.rel); !st) return std::move(st).take_error();
  }
  return std::to_string(start_copy_job(app, state, std::move(*site), std::move(request)));
}

Result<std::string> drop_paths(const AppHandle& app, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto paths = args.name_list("paths");
  if (!paths) return std::move(paths).take_error();
  auto side = args.text("side");
  if (!side) return std::move(side).take_error();
  auto dest = args.name("dest");
  if (!dest) return std::move(dest).take_error();
  DropRequest request{std::move(*paths), *side == "remote", std::move(*dest)};
  // Unlike a copy, a drop has just one side to choose: "remote" asks for SiteNeed::Site, anything
  // else for SiteNeed::Folder.
  auto site = call->site(request.to_remote ? SiteNeed::Site : SiteNeed::Folder, request.dest,
                         request.paths);
  if (!site) return std::move(site).take_error();
  return std::to_string(start_drop_job(app, state, std::move(*site), std::move(request)));
}

}  // namespace

// The first group does its work inside the call, so it runs as tasks and leaves the main thread
// free; the second only starts jobs and returns their ids.
void add_sync_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::Task,
                     {
                         {"sync_compare", sync_compare},
                         {"sync_mark_same", sync_mark_same},
                     });
  add_state_commands(table, RunsOn::MainThread,
                     {
                         {"sync_apply", sync_apply},
                         {"copy_items", copy_items},
                         {"drop_paths", drop_paths},
                     });
}

}  // namespace sk
