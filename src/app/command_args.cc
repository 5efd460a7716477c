#include "app/command_args.h"

#include <algorithm>

#include "app/site_store.h"
#include "core/json_reader.h"
#include "core/name_bytes.h"
#include "core/os_error.h"

namespace sk {
Error Args::wrap(const char* key, const std::string& reason) const {
  return Error{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason};
}

Result<const BackendState*> Args::state() const {
  if (!state_) return wrap("state", "the back end is not ready yet");
  return state_;
}

Result<const nlohmann::json*> Args::optional_value(const char* key) const {
  if (!payload_) {
    return wrap(key, "command " + command_ + " expected a value for key " + key +
                         " but the IPC call used a bytes payload");
  }
  // A null pointer here is a success meaning "absent"; callers must test it before dereferencing.
  if (!payload_->is_object() || !payload_->contains(key)) return nullptr;
  return &(*payload_)[key];
}

Result<const nlohmann::json*> Args::value(const char* key) const {
  auto found = optional_value(key);
  if (found && !*found) return wrap(key, "command " + command_ + " missing required key " + key);
  return found;
}

Result<std::string> Args::text(const char* key) const {
  return record<std::string>(key, read_string);
}

Result<std::optional<std::string>> Args::optional_text(const char* key) const {
  auto found = optional_value(key);
  if (!found) return std::move(found).take_error();
  if (!*found || (*found)->is_null()) return std::optional<std::string>();
  auto r = read_from_value(**found, read_string);
  if (!r) return wrap(key, r.error());
  return std::optional<std::string>(std::move(*r));
}

Result<std::vector<std::string>> Args::text_list(const char* key) const {
  return record<std::vector<std::string>>(key, read_string_list);
}

Result<std::string> Args::name(const char* key) const {
  auto text = this->text(key);
  if (!text) return text;
  auto bytes = name_from_json(*text);
  if (!bytes) return fail(invalid_argument_text());
  return std::move(*bytes);
}

Result<std::optional<std::string>> Args::optional_name(const char* key) const {
  auto text = optional_text(key);
  if (!text || !*text) return text;
  auto bytes = name_from_json(**text);
  if (!bytes) return fail(invalid_argument_text());
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::vector<std::string>> Args::name_list(const char* key) const {
  auto texts = text_list(key);
  if (!texts) return texts;
  for (std::string& text : *texts) {
    auto bytes = name_from_json(text);
    if (!bytes) return fail(invalid_argument_text());
    text = std::move(*bytes);
  }
  return texts;
}

Result<bool> Args::flag(const char* key) const {
  return record<bool>(key, read_bool);
}

Result<uint64_t> Args::number(const char* key) const {
  return record<uint64_t>(key, read_u64);
}

bool nul_free(const std::string& text) {
  return !has_nul(text);
}

bool nul_free(const std::vector<std::string>& texts) {
  return std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return has_nul(t); });
}

bool nul_free(const std::optional<std::string>& text) {
  return !text || !has_nul(*text);
}

Result<Site> SiteArgs::find(SiteNeed need) const {
  return need == SiteNeed::Folder ? find_site_with_folder(state, site_id)
                                  : find_site(state, site_id);
}

Result<SiteArgs> site_args(const BackendState& state, const Args& args) {
  auto site_id = args.text("siteId");
  if (!site_id) return std::move(site_id).take_error();
  return SiteArgs{state, std::move(*site_id)};
}

Result<SiteRelArgs> site_rel_args(const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto rel = args.name("rel");
  if (!rel) return std::move(rel).take_error();
  return SiteRelArgs{std::move(*call), std::move(*rel)};
}

Result<SiteItem> site_item(const BackendState& state, const Args& args, SiteNeed need) {
  auto item = site_rel_args(state, args);
  if (!item) return std::move(item).take_error();
  auto site = item->call.site(need, item->rel);
  if (!site) return std::move(site).take_error();
  return SiteItem{std::move(*site), std::move(item->rel)};
}

Result<SiteRename> site_rename(const BackendState& state, const Args& args, SiteNeed need) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto from = args.name("from");
  if (!from) return std::move(from).take_error();
  auto to = args.name("to");
  if (!to) return std::move(to).take_error();
  auto site = call->site(need, *from, *to);
  if (!site) return std::move(site).take_error();
  return SiteRename{std::move(*site), std::move(*from), std::move(*to)};
}

}  // namespace sk
