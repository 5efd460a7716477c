// The encrypted payload of an export file: the time of the export and one record per site
// with the site's stored secrets, as compact JSON. Holds secrets in clear: callers wipe what
// they are done with (wipe_export_payload). Pure functions apart from the local clock;
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "sites/site.h"

namespace sk {

struct ExportSite {
  Site site;
  std::optional<std::string> password;  // the site's FTP password; none when not stored
  // Login id and password, for each login whose secret is stored.
  std::vector<std::pair<std::string, std::string>> login_passwords;
};

struct ExportPayload {
  std::string exported_at;  // RFC 3339 with a numeric offset
  std::vector<ExportSite> sites;
};

// The compact text: {"exportedAt":..,"sites":[{"site":..,"password":..,"loginPasswords":..}]}.
std::string write_export_payload(const ExportPayload& payload);

// Reads the plaintext; every key but "password" is required, unknown keys are ignored, each
// "site" is read with the site record rules. The error is the reader's message.
Result<ExportPayload> parse_export_payload(std::string_view text);

// Overwrites the secrets held by `payload`.
void wipe_export_payload(ExportPayload& payload);
void wipe_export_payload_site(ExportSite& site);

// "2026-12-21T18:03:07.250+01:00": the instant `seconds` + `nanos` since 1970 shown at the
// offset `offset_seconds` east of UTC; the fraction has 3, 6 or 9 digits, or none when zero;
// UTC is "+00:00".
std::string format_export_time(int64_t seconds, uint32_t nanos, int32_t offset_seconds);

// The current local time in that form.
std::string local_export_time();

}  // namespace sk
