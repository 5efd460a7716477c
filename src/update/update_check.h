// The update check: fetches the manifest from the vendor's web service and compares its
// version with the running one. Nothing is downloaded, stored or opened. Blocks for up to
// 10 seconds; call from a worker thread. Any thread; checks may run at once.
#pragma once

#include <string>

#include "core/result.h"
#include "core/service_settings.h"

namespace sk {

inline constexpr const char* kManifestPath = "/downloads/stagekeeper.json";

struct UpdateInfo {
  std::string current;  // the running version, major.minor.patch
  std::string latest;   // the manifest's version, exactly as received
  std::string url;      // the manifest's download address, exactly as received
  bool newer = false;   // latest reads as a higher version than current
};

// GET {service}/downloads/stagekeeper.json within one 10-second deadline. Fails with the
// client's transport text, "{address}: status code {n}[ (redirected from {})]",
// "Failed to read JSON: ...", or "Ungültige Download-Adresse" for a url that does not begin
// with "https://".
Result<UpdateInfo> fetch_update_manifest(const std::string& current,
                                         const ServiceSettings& service);

// {"current":..,"latest":..,"url":..,"newer":..}, compact.
std::string update_info_json(const UpdateInfo& info);

}  // namespace sk
