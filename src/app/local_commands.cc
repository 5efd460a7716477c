/*
 * Serves the page's commands on a site's local folder, from listing and renaming to reading and
 * saving text. A handler first resolves the site and its arguments through shared helpers and
 * returns the first error it meets. It then passes the site's folder and the relative name to a
 * function that does the file work, and wraps the result as JSON. Reading and saving are linked by
 * a stamp: file_read hands one out, and file_write can demand that the file still has it. The
 * handlers keep nothing between calls, so the page has to carry the stamp.
 */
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

// A local path as the answer gives it: in its interface form, which the shell's reveal takes.
Result<std::string> reply_path(Result<std::string> path) {
  if (!path) return path;
  return reply_text(name_to_json(*path));
}

Result<std::string> local_list(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_item(state, args, SiteNeed::Folder);
  if (!item) return std::move(item).take_error();
  auto entries = list_local_dir(item->site.localPath, item->rel);
  if (!entries) return std::move(entries).take_error();
  return file_entries_json(*entries);
}

// The whole list is checked before anything is moved. If the second of three names is refused, the
// first stays where it is too.
Result<std::string> local_delete(const AppHandle&, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto rels = args.name_list("rels");
  if (!rels) return std::move(rels).take_error();
  auto site = call->site(SiteNeed::Folder);
  if (!site) return std::move(site).take_error();
  for (const std::string& rel : *rels) {
    if (auto st = check_no_nul(rel); !st) return std::move(st).take_error();
    // A name that stands for the site folder itself would send the entire site to the trash, so it
    // ends the command with an error.
    if (names_site_folder(rel)) return fail(kSiteFolderDeleteText);
  }
  return reply_status(move_site_items_to_trash(site->localPath, *rels));
}

Result<std::string> local_rename(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_rename(state, args, SiteNeed::Folder);
  if (!item) return std::move(item).take_error();
  const Site& site = item->site;
  const std::string& from = item->from;
  const std::string& to = item->to;
  return reply_status(rename_local_item(site.localPath, from, to));
}

Result<std::string> local_mkdir(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_item(state, args, SiteNeed::Folder);
  if (!item) return std::move(item).take_error();
  return reply_status(make_local_dir(item->site.localPath, item->rel));
}

Result<std::string> local_path(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_item(state, args, SiteNeed::Folder);
  if (!item) return std::move(item).take_error();
  return reply_path(safe_local_join(item->site.localPath, item->rel));
}

// Differs from local_path only in the last step: nearest_existing_path picks the answer from the
// same folder and name, where local_path answers the plain join.
Result<std::string> reveal_path(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_item(state, args, SiteNeed::Folder);
  if (!item) return std::move(item).take_error();
  return reply_path(nearest_existing_path(item->site.localPath, item->rel));
}

Result<std::string> open_folder(const AppHandle&, const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto site = call->site(SiteNeed::Site);
  if (!site) return std::move(site).take_error();
  // The site is requested with SiteNeed::Site, so the folder is checked here. A folder that fails
  // the check and one that does not exist get the same answer, and the check's own error text is
  // dropped. Existence is tested only for a path that passed the check.
  if (!check_site_folder(site->localPath).ok() || !local_folder_exists(site->localPath))
    return folder_not_found(site->localPath);
  return reply_status(make_desktop_file_manager()->show_folder(site->localPath));
}

// Whether the optional flag `key` is given and true.
Result<bool> optional_flag(const Args& args, const char* key) {
  auto v = args.optional_value(key);
  if (!v) return std::move(v).take_error();
  // An absent key and an explicit null both count as false. Any other value is left to args.flag,
  // whose error is passed on unchanged.
  if (!*v || (*v)->is_null()) return false;
  return args.flag(key);
}

// With "withStamp": {"text","stamp"}, the stamp taken before the text is read, so a change
// made meanwhile shows at the next save; otherwise the text alone.
Result<std::string> file_read(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_rel_args(state, args);
  if (!item) return std::move(item).take_error();
  const std::string& rel = item->rel;
  auto with_stamp = optional_flag(args, "withStamp");
  if (!with_stamp) return std::move(with_stamp).take_error();
  auto site = item->call.site(SiteNeed::Folder, rel);
  if (!site) return std::move(site).take_error();
  const std::string& base = site->localPath;
  if (!*with_stamp) return reply_text(read_text_file(base, rel));
  // Suppose another program saves between these two reads. The page then holds the new text with
  // the old stamp, and its next save with that stamp is refused, which is a needless question at
  // worst. In the reverse order it would hold the old text with the new stamp, and that save would
  // overwrite the other program's change unnoticed.
  std::string stamp = editor_file_stamp(base, rel);
  auto text = read_text_file(base, rel);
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
Result<std::string> file_write(const AppHandle&, const BackendState& state, const Args& args) {
  auto item = site_rel_args(state, args);
  if (!item) return std::move(item).take_error();
  const std::string& rel = item->rel;
  auto content = args.text("content");
  if (!content) return std::move(content).take_error();
  // The same key is read twice because three cases must be told apart. expect_value shows whether
  // the key was sent at all, and expect holds the stamp if there is one. No key leads to a plain
  // write, null to an unconditional write that answers a stamp, and a text to a conditional write.
  auto expect_value = args.optional_value("expect");
  if (!expect_value) return std::move(expect_value).take_error();
  auto expect = args.optional_text("expect");
  if (!expect) return std::move(expect).take_error();
  auto site = item->call.site(SiteNeed::Folder, rel);
  if (!site) return std::move(site).take_error();
  const std::string& base = site->localPath;
  // This test has to come before the one on *expect, where an empty value is taken to mean an
  // explicit null.
  if (!*expect_value) return reply_status(write_text_file(base, rel, *content));
  if (!*expect) {
    if (auto st = write_text_file(base, rel, *content); !st) return std::move(st).take_error();
    // The stamp is taken after the write, so it describes the saved file and can serve as "expect"
    // for the next save.
    return checked_write_json(CheckedWrite{true, editor_file_stamp(base, rel)});
  }
  // A stamp that no longer matches is not an error: it comes back as a normal result with written
  // false. The error path is left for writes that failed, so the page can tell a conflict from a
  // failure.
  auto written = write_text_file_if(base, rel, *content, **expect);
  if (!written) return std::move(written).take_error();
  return checked_write_json(*written);
}

}  // namespace

void add_local_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::MainThread,
                     {
                         {"local_list", local_list},
                         {"local_rename", local_rename},
                         {"local_mkdir", local_mkdir},
                         {"local_path", local_path},
                         {"reveal_path", reveal_path},
                         {"open_folder", open_folder},
                         {"file_read", file_read},
                         {"file_write", file_write},
                     });
  // Deletion goes to the task pool, so invoke_handler can return before the items are in the
  // trash. The commands above finish and reply before it returns.
  add_state_commands(table, RunsOn::Task, {{"local_delete", local_delete}});
}

}  // namespace sk
