#include "app/command_args.h"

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

Result<const nlohmann::json*> Args::value(const char* key) const {
  if (!payload_) {
    return wrap(key, "command " + command_ + " expected a value for key " + key +
                         " but the IPC call used a bytes payload");
  }
  if (!payload_->is_object() || !payload_->contains(key))
    return wrap(key, "command " + command_ + " missing required key " + key);
  return &(*payload_)[key];
}

Result<const nlohmann::json*> Args::optional_value(const char* key) const {
  if (!payload_) {
    return wrap(key, "command " + command_ + " expected a value for key " + key +
                         " but the IPC call used a bytes payload");
  }
  if (!payload_->is_object() || !payload_->contains(key)) return nullptr;
  return &(*payload_)[key];
}

Result<std::string> Args::text(const char* key) const {
  auto v = value(key);
  if (!v) return std::move(v).take_error();
  auto r = read_from_value(**v, read_string);
  if (!r) return wrap(key, r.error());
  return r;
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
  auto v = value(key);
  if (!v) return std::move(v).take_error();
  auto r = read_from_value(**v, read_string_list);
  if (!r) return wrap(key, r.error());
  return r;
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
  auto v = value(key);
  if (!v) return std::move(v).take_error();
  auto r = read_from_value(**v, read_bool);
  if (!r) return wrap(key, r.error());
  return r;
}

Result<uint64_t> Args::number(const char* key) const {
  auto v = value(key);
  if (!v) return std::move(v).take_error();
  auto r = read_from_value(**v, read_u64);
  if (!r) return wrap(key, r.error());
  return r;
}

}  // namespace sk
