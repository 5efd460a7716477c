#include "app/local_commands.h"

#include <string>
#include <vector>

#include "app/site_store.h"
#include "core/json_writer.h"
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

// The site folder of `site_id`, when `texts` (the rels of the call) hold no NUL either. The
// rels stay relative: the local functions find them beneath the folder.
Result<std::string> site_folder_for(const BackendState& state, const std::string& site_id,
                                    const std::vector<std::string>& texts) {
  auto base = site_folder(state, site_id);
  if (!base) return base;
  if (auto st = check_no_nul_in(texts); !st) return std::move(st).take_error();
  return base;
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
  for (const std::string& rel : rels) {
    if (auto st = check_no_nul(rel); !st) return std::move(st).take_error();
    if (names_site_folder(rel)) return fail(kSiteFolderDeleteText);
  }
  return reply_status(move_site_items_to_trash(*base, rels));
}

Result<std::string> local_rename(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(from, args.name("from"));
  SK_TRY_ARG(to, args.name("to"));
  auto base = site_folder_for(*state, site_id, {to, from});
  if (!base) return base;
  return reply_status(rename_local_item(*base, from, to));
}

Result<std::string> local_mkdir(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  auto base = site_folder_for(*state, site_id, {rel});
  if (!base) return base;
  return reply_status(make_local_dir(*base, rel));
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

// Whether the optional flag `key` is given and true.
Result<bool> optional_flag(const Args& args, const char* key) {
  auto v = args.optional_value(key);
  if (!v) return std::move(v).take_error();
  if (!*v || (*v)->is_null()) return false;
  return args.flag(key);
}

// With "withStamp": {"text","stamp"}, the stamp taken before the text is read, so a change
// made meanwhile shows at the next save; otherwise the text alone.
Result<std::string> file_read(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  SK_TRY_ARG(with_stamp, optional_flag(args, "withStamp"));
  auto base = site_folder_for(*state, site_id, {rel});
  if (!base) return base;
  if (!with_stamp) return reply_text(read_text_file(*base, rel));
  std::string stamp = editor_file_stamp(*base, rel);
  auto text = read_text_file(*base, rel);
  if (!text) return text;
  return JsonWriter()
      .begin_object()
      .member("text", *text)
      .member("stamp", stamp)
      .end_object()
      .take();
}

// The answer of a save that carries "expect": {"written":true,"stamp"} or {"written":false}.
std::string checked_write_json(const CheckedWrite& w) {
  JsonWriter out;
  out.begin_object().member("written", w.written);
  if (w.written) out.member("stamp", w.stamp);
  return out.end_object().take();
}

// Without "expect" the text is written and null answered. With "expect" as a stamp of
// file_read, only while the file still has it; with "expect" null, whatever is there; both
// answer checked_write_json.
Result<std::string> file_write(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rel, args.name("rel"));
  SK_TRY_ARG(content, args.text("content"));
  SK_TRY_ARG(expect_value, args.optional_value("expect"));
  SK_TRY_ARG(expect, args.optional_text("expect"));
  auto base = site_folder_for(*state, site_id, {rel});
  if (!base) return base;
  if (!expect_value) return reply_status(write_text_file(*base, rel, content));
  if (!expect) {
    if (auto st = write_text_file(*base, rel, content); !st) return std::move(st).take_error();
    return checked_write_json(CheckedWrite{true, editor_file_stamp(*base, rel)});
  }
  auto written = write_text_file_if(*base, rel, content, *expect);
  if (!written) return std::move(written).take_error();
  return checked_write_json(*written);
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
