#include "shell/page_message.h"

#include "core/json_reader.h"
#include "core/name_bytes.h"

namespace sk {

Result<PageMessage> parse_page_message(std::string_view text) {
  // The arguments follow the same number rules as every other reader of the back end.
  auto parsed = parse_json(text);
  if (!parsed) return fail("Invalid message: " + parsed.error());
  nlohmann::json message = std::move(*parsed);
  if (!message.is_object()) return fail("Invalid message: not a JSON object");
  auto kind = message.find("kind");
  auto name = message.find("name");
  if (kind == message.end() || !kind->is_string()) return fail("Invalid message: no kind");
  if (name == message.end() || !name->is_string()) return fail("Invalid message: no name");

  PageMessage out;
  if (*kind == "invoke") {
    out.kind = PageMessage::Kind::Invoke;
  } else if (*kind == "service") {
    out.kind = PageMessage::Kind::Service;
  } else {
    return fail("Invalid message: unknown kind");
  }
  out.name = name->get<std::string>();
  auto args = message.find("args");
  // Absent and null args both become {}, so later readers can look up keys without a type check;
  // [] or a plain text is refused.
  if (args == message.end() || args->is_null()) {
    out.args = nlohmann::json::object();
  } else if (args->is_object()) {
    out.args = std::move(*args);
  } else {
    return fail("Invalid message: args must be an object");
  }
  return out;
}

// The value is inserted unparsed, so it must already be valid JSON: null gives
// {"ok":true,"value":null}, while bare text would break the whole answer.
std::string answer_value(std::string_view value_json) {
  std::string out = "{\"ok\":true,\"value\":";
  out += value_json;
  out += '}';
  return out;
}

std::string answer_error(std::string_view error) {
  // An error may name a file by its bytes: they are shown as they read.
  nlohmann::ordered_json answer = {{"ok", false}, {"error", readable_text(error)}};
  return answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sk
