// The JsonSource (core/json_source.h) over an already parsed value, as command arguments
// arrive: object keys come in byte order and errors carry no position. Callers only hand it
// to a reader, so it is made here rather than declared. Single-threaded; the value must
// outlive the source.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/json_source.h"

namespace sk {

std::unique_ptr<JsonSource> json_value_source(const nlohmann::json& value);

// What `read` (a reader of a JsonSource) makes of `value`.
template <class Reader>
auto read_from_value(const nlohmann::json& value, Reader read) {
  auto src = json_value_source(value);
  return read(*src);
}

// The description of a found value in a type or value error: that of its scalar, or
// "sequence", "map".
std::string describe_value(const nlohmann::json& v);

}  // namespace sk
