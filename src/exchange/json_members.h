// Reading one JSON object whose members are known by name: each known key is handed to the
// caller once (a key given twice is refused where the source can tell), unknown keys are
// skipped with their values, and keys marked required must all be present.
// Single-threaded over one source.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_reader.h"
#include "core/json_record.h"
#include "core/result.h"

namespace sk {

struct MemberSpec {
  std::string_view key;
  bool required = true;
};

// Reads the object at the source; `read(i)` consumes the value of the i-th spec's key.
Status read_members(JsonSource& src, const std::vector<MemberSpec>& specs,
                    const std::function<Status(size_t)>& read);

}  // namespace sk
