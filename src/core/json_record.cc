#include "core/json_record.h"

namespace sk {

Error missing_field_error(JsonSource& src, const JsonRecordRules& rules, std::string_view key) {
  if (!rules.missing_text.empty()) return fail(std::string(rules.missing_text));
  return src.error("missing field `" + std::string(key) + "`");
}

// `fields` counts optional fields too: one element read for three fields gives "invalid length 1,
// ... with 3 elements".
Error short_array_error(JsonSource& src, const JsonRecordRules& rules, size_t read, size_t fields) {
  return src.error("invalid length " + std::to_string(read) + ", expected " +
                   std::string(rules.expected) + " with " + std::to_string(fields) + " elements");
}

Error duplicate_field_error(JsonSource& src, std::string_view key) {
  return src.error("duplicate field `" + std::string(key) + "`");
}

}  // namespace sk
