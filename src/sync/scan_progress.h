// ScanProgress: the payload of the event "progress" that a running comparison sends while it
// reads the remote side ("scan") and once when it has finished ("done"). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sk {

inline constexpr const char* kProgressEvent = "progress";

// {"siteId","kind","rel","index":0,"total":0,"error"}, compact; `error` null when none.
std::string scan_progress_json(std::string_view site_id, std::string_view kind,
                               std::string_view rel,
                               const std::optional<std::string>& error = std::nullopt);

}  // namespace sk
