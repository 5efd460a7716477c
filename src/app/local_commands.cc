#include "app/local_commands.h"

#include <string>
#include <vector>

#include "app/site_store.h"
#include "core/name_bytes.h"
#include "local/editor_file.h"
#include "local/file_manager.h"
#include "local/local_list.h"
#include "local/local_ops.h"
#include "local/local_path.h"
#include "local/trash.h"

namespace sk {
namespace {

// The site folder of `site_id`, when the site exists and its folder is usable.
Result<std::string> site_folder(const BackendState& state, const std::string& site_id) {
  auto site = find_site_with_folder(state, site_id);
  if (!site) return std::move(site).take_error();
  return std::move(site->localPath);
}

// The joined local path of `rel` in the folder of `site_id`.
Result<std::string> site_item(const BackendState& state, const std::string& site_id,
                              const std::string& rel) {
  auto base = site_folder(state, site_id);
  if (!base) return base;
  if (auto st = check_no_nul(rel); !st) return std::move(st).take_error();
  return safe_local_join(*base, rel);
}

// A local path as the answer gives it: in its interface form, which the shell's reveal takes.
Result<std::string> reply_path(Result<std::string> path) {
  if (!path) return path;
  return reply_text(name_to_json(*path));
}

Result<std::string> local_list(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  auto base = site_folder(*state, site_id);
  if (!base) return base;
  if (auto st = check_no_nul(rel); !st) return std::move(st).take_error();
  auto entries = list_local_dir(*base, rel);
  if (!entries) return std::move(entries).take_error();
  return file_entries_json(*entries);
}

Result<std::string> local_delete(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rels, args.name_list("rels"));
  auto base = site_folder(*state, site_id);
  if (!base) return base;
  std::vector<std::string> paths;
  for (const std::string& rel : rels) {
    if (auto st = check_no_nul(rel); !st) return std::move(st).take_error();
    if (names_site_folder(rel)) return fail(kSiteFolderDeleteText);
    paths.push_back(safe_local_join(*base, rel));
  }
  return reply_status(move_to_trash(paths));
}

Result<std::string> local_rename(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(from, args.name("from"));
  SK_TRY_ARG(to, args.name("to"));
  auto to_path = site_item(*state, site_id, to);
  if (!to_path) return to_path;
  auto from_path = site_item(*state, site_id, from);
  if (!from_path) return from_path;
  return reply_status(rename_local_item(*from_path, *to_path, to));
}

Result<std::string> local_mkdir(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  auto path = site_item(*state, site_id, rel);
  if (!path) return path;
  return reply_status(make_local_dir(*path));
}

Result<std::string> local_path(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  return reply_path(site_item(*state, site_id, rel));
}

Result<std::string> reveal_path(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  auto base = site_folder(*state, site_id);
  if (!base) return base;
  if (auto st = check_no_nul(rel); !st) return std::move(st).take_error();
  return reply_path(nearest_existing_path(*base, rel));
}

Result<std::string> open_folder(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  auto site = find_site(*state, site_id);
  if (!site) return std::move(site).take_error();
  if (!check_site_folder(site->localPath).ok() || !local_folder_exists(site->localPath))
    return folder_not_found(site->localPath);
  return reply_status(make_desktop_file_manager()->show_folder(site->localPath));
}

Result<std::string> file_read(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  auto path = site_item(*state, site_id, rel);
  if (!path) return path;
  return reply_text(read_text_file(*path));
}

Result<std::string> file_write(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  SK_TRY_ARG(content, args.text("content"));
  auto path = site_item(*state, site_id, rel);
  if (!path) return path;
  return reply_status(write_text_file(*path, content));
}

}  // namespace

void add_local_commands(CommandTable& table) {
  table.push_back({"local_list", RunsOn::MainThread, local_list});
  table.push_back({"local_delete", RunsOn::Task, local_delete});
  table.push_back({"local_rename", RunsOn::MainThread, local_rename});
  table.push_back({"local_mkdir", RunsOn::MainThread, local_mkdir});
  table.push_back({"local_path", RunsOn::MainThread, local_path});
  table.push_back({"reveal_path", RunsOn::MainThread, reveal_path});
  table.push_back({"open_folder", RunsOn::MainThread, open_folder});
  table.push_back({"file_read", RunsOn::MainThread, file_read});
  table.push_back({"file_write", RunsOn::MainThread, file_write});
}

}  // namespace sk
