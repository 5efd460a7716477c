// The messages of the command channel between the main page and the shell, as JSON text:
// the page sends {"kind": "invoke" | "service", "name": text, "args": object}, and every
// message gets exactly one answer, {"ok": true, "value": …} or {"ok": false, "error": text}.
// Pure functions; callable from any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace sk {

struct PageMessage {
  enum class Kind { Invoke, Service };
  Kind kind = Kind::Invoke;
  std::string name;     // the command or the shell service
  nlohmann::json args;  // always an object; {} when the page sent none
};

// Reads one message of the page. Fails with a text for the page when the message is not
// such an object.
Result<PageMessage> parse_page_message(std::string_view text);

// The answer for a value given as compact JSON text (as the dispatcher answers).
std::string answer_value(std::string_view value_json);

// The answer for an error text. Invalid UTF-8 in `error` is replaced, never thrown on.
std::string answer_error(std::string_view error);

}  // namespace sk
