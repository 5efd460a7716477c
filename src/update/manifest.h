// The update manifest that the vendor's web service offers: the newest version and where to
// download it, read from the answer's body. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

struct Manifest {
  std::string version;
  std::string url;
};

// Reads a JSON object with the string members "version" and "url" (both required, each at
// most once, other members ignored) or a JSON array of the two in that order, with only
// white space around it. Fails with "Failed to read JSON: {reason} at line {} column {}".
Result<Manifest> read_manifest(std::string_view body);

}  // namespace sk
