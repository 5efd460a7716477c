/*
 * Turns a named request and its JSON arguments into a dialog, opener or version call, and sends
 * the outcome back as JSON text or as an error. Dialog options are read in full before a dialog is
 * asked for, so a key of the wrong type ends in an error reply with nothing shown. Callbacks given
 * to the dialogs and to the reveal call hold their own copy of the reply, so they do not depend on
 * handle() still running.
 */
#include "shell/shell_services.h"

#include "core/name_bytes.h"
#include "core/os_error.h"
#include "shell/opener.h"

namespace sk {
namespace {

std::string invalid(const std::string& key, const std::string& name) {
  return "invalid args `" + key + "` for service `" + name + "`";
}

// Reads an optional text; absent and null leave `out` as it is.
bool read_text(const nlohmann::json& args, const char* key, std::string* out) {
  // find() gives end() for a value that is not an object, so null args count as having no keys.
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

// A filter's name is optional but its extensions array is required: {"name":"Images"} alone fails
// the whole request. On failure `out` may already hold earlier filters, so the caller must discard
// it.
bool read_filters(const nlohmann::json& args, std::vector<FileFilter>* out) {
  auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  for (const auto& f : *it) {
    if (!f.is_object()) return false;
    FileFilter filter;
    if (!read_text(f, "name", &filter.name)) return false;
    auto exts = f.find("extensions");
    if (exts == f.end() || !exts->is_array()) return false;
    for (const auto& e : *exts) {
      if (!e.is_string()) return false;
      filter.extensions.push_back(e.get<std::string>());
    }
    out->push_back(std::move(filter));
  }
  return true;
}

// A path may hold bytes that are not UTF-8; with the default handler dump() would throw on them,
// here they become U+FFFD.
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<FileDialogOptions> read_file_dialog_options(const std::string& name,
                                                   const nlohmann::json& args) {
  FileDialogOptions o;
  if (!read_text(args, "title", &o.title)) return fail(invalid("title", name));
  if (!read_text(args, "defaultPath", &o.default_path)) return fail(invalid("defaultPath", name));
  if (!read_filters(args, &o.filters)) return fail(invalid("filters", name));
  auto dir = args.find("directory");
  if (dir != args.end() && !dir->is_null()) {
    if (!dir->is_boolean()) return fail(invalid("directory", name));
    o.directory = dir->get<bool>();
  }
  return o;
}

Result<MessageOptions> read_message_options(const std::string& name, const nlohmann::json& args) {
  MessageOptions o;
  if (!read_text(args, "message", &o.message)) return fail(invalid("message", name));
  if (!read_text(args, "title", &o.title)) return fail(invalid("title", name));
  // Stays in place when the key is absent or null. Any text other than "warning" is accepted and
  // leaves `warning` false.
  std::string kind = "info";
  if (!read_text(args, "kind", &kind)) return fail(invalid("kind", name));
  o.warning = kind == "warning";
  return o;
}

void ShellServices::handle(const std::string& name, const nlohmann::json& args, Reply reply) {
  // Null once the main window has been destroyed.
  GtkWindow* parent = windows_.window("main");
  // No path becomes JSON null; the path /tmp/a becomes "/tmp/a" with its quotes.
  auto answer_path = [reply](std::optional<std::string> path) {
    reply(json_text(path ? nlohmann::json(*path) : nlohmann::json(nullptr)));
  };
  if (name == "dialog:open" || name == "dialog:save") {
    auto options = read_file_dialog_options(name, args);
    if (!options) return reply(std::move(options).take_error());
    if (name == "dialog:open") return dialogs_.open(parent, *options, answer_path);
    return dialogs_.save(parent, *options, answer_path);
  }
  if (name == "dialog:confirm" || name == "dialog:message") {
    auto options = read_message_options(name, args);
    if (!options) return reply(std::move(options).take_error());
    if (name == "dialog:confirm") {
      return dialogs_.confirm(parent, *options, [reply](bool ok) { reply(json_text(ok)); });
    }
    // The reply carries JSON text, so this reaches the page as the value null, not as a string.
    return dialogs_.message(parent, *options, [reply] { reply(std::string("null")); });
  }
  if (name == "opener:open-url" || name == "opener:reveal") {
    const char* key = name == "opener:open-url" ? "url" : "path";
    auto it = args.find(key);
    // Unlike the optional dialog keys, null is refused here.
    if (it == args.end() || !it->is_string()) return reply(fail(invalid(key, name)));
    auto done = [reply](Status s) {
      s ? reply(std::string("null")) : reply(std::move(s).take_error());
    };
    if (name == "opener:open-url") return done(open_url(it->get<std::string>()));
    // The path comes as local_path and reveal_path answer it: in its interface form.
    auto path = name_from_json(it->get<std::string>());
    // The conversion can fail; the request then ends before anything is revealed.
    if (!path) return reply(fail(invalid_argument_text()));
    return reveal_item(*path, done);
  }
  if (name == "app:version") return reply(json_text(version_));
  reply(fail(service_not_found(name)));
}

}  // namespace sk
