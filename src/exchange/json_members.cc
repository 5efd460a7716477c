/*
 * Walks one JSON object, maps each key to its position in the spec list and has the callback
 * consume the value, with one flag per spec to detect repeats and gaps.
 */
#include "exchange/json_members.h"

namespace sk {

Status read_members(JsonSource& src, const std::vector<MemberSpec>& specs,
                    const std::function<Status(size_t)>& read) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Object) return src.invalid_type("struct");
  if (auto st = src.begin_object(); !st) return st;
  std::vector<bool> seen(specs.size(), false);
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) break;
    size_t index = 0;
    while (index < specs.size() && specs[index].key != **key) ++index;
    if (index == specs.size()) {
      // The value must be consumed even though nobody wants it, or the next key could not be read.
      if (auto st = src.skip_value(); !st) return st;
      continue;
    }
    if (seen[index]) return src.error("duplicate field `" + **key + "`");
    seen[index] = true;
    if (auto st = read(index); !st) return st;
  }
  // Gaps are reported in spec order, whatever the order in the text.
  for (size_t i = 0; i < specs.size(); ++i)
    if (specs[i].required && !seen[i])
      return src.error("missing field `" + std::string(specs[i].key) + "`");
  return {};
}

}  // namespace sk
