// Reading a command's named arguments from its payload, with the answer texts the page
// expects: "invalid args `{key}` for command `{command}`: {reason}". Used on whichever thread
// runs the command. An Args must not outlive the payload it reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/backend_state.h"
#include "core/json_value_source.h"
#include "core/result.h"

namespace sk {

class Args {
 public:
  Args(const std::string& command, const std::optional<nlohmann::json>& payload,
       const BackendState* state)
      : command_(command), payload_(payload), state_(state) {}
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Result<const BackendState*> state() const;
  Result<std::string> text(const char* key) const;
  Result<std::optional<std::string>> optional_text(const char* key) const;
  Result<std::vector<std::string>> text_list(const char* key) const;
  // A name or path in its interface form (core/name_bytes.h), as its bytes. A text that is
  // no such form is answered with the system's bare "Invalid argument" text, as a NUL is.
  Result<std::string> name(const char* key) const;
  Result<std::optional<std::string>> optional_name(const char* key) const;
  Result<std::vector<std::string>> name_list(const char* key) const;
  Result<bool> flag(const char* key) const;
  Result<uint64_t> number(const char* key) const;
  // The raw value under `key` (the record kinds read it further with `record`).
  Result<const nlohmann::json*> value(const char* key) const;
  // The raw value under `key`, or null when the key is absent or the payload not an object.
  Result<const nlohmann::json*> optional_value(const char* key) const;

  // A record read by `reader` (a reader of a JsonSource) from the value under `key`; its
  // message is wrapped.
  template <class T, class Reader>
  Result<T> record(const char* key, Reader reader) const {
    auto v = value(key);
    if (!v) return std::move(v).take_error();
    auto r = read_from_value(**v, reader);
    if (!r) return wrap(key, r.error());
    return r;
  }

  // The same for a record whose key may be absent: none when the key is absent or the payload
  // is not an object.
  template <class T, class Reader>
  Result<std::optional<T>> optional_record(const char* key, Reader reader) const {
    auto v = optional_value(key);
    if (!v) return std::move(v).take_error();
    if (!*v) return std::optional<T>();
    auto r = read_from_value(**v, reader);
    if (!r) return wrap(key, r.error());
    return std::optional<T>(std::move(*r));
  }

  const std::string& command() const { return command_; }

 private:
  Error wrap(const char* key, const std::string& reason) const;

  const std::string& command_;
  const std::optional<nlohmann::json>& payload_;
  const BackendState* state_;
};

}  // namespace sk
