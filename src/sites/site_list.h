// The site list file "sites.json" (a pretty-printed JSON array of Site records, written
// whole) and the one order of the list. Pure functions apart from load_sites, which reads
// the file. Any thread; the caller holds the list's lock where the list is shared.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "sites/site.h"

namespace sk {

inline constexpr const char* kSitesFileName = "sites.json";

// What start-up found in "sites.json".
struct SiteListLoad {
  std::vector<Site> sites;
  // The file exists but could not be read as a site list; it is set aside before the
  // first save replaces it.
  bool broken = false;
};

// Reads "sites.json" of `data_dir`, all or nothing: any failure gives an empty list. A record
// whose id cannot name a credential (sites/site_secrets.h) is given a fresh id, as
// renew_reserved_ids does.
SiteListLoad load_site_list(const std::filesystem::path& data_dir);
std::vector<Site> load_sites(const std::filesystem::path& data_dir);

// Gives every site whose id cannot name a credential ("__master__", with ":" or NUL) a new
// UUID v4 and clears its password flags, so that no site carries a credential key it does
// not own. Other records are left as they are.
void renew_reserved_ids(std::vector<Site>& sites);

// Parses the whole file text; the error is the reader's message with its position.
Result<std::vector<Site>> parse_site_list(std::string_view text);

// The file's text: two-space indent, no line break after the closing bracket.
std::string site_list_text(const std::vector<Site>& sites);

// Stable sort by the full Unicode lower case of `name`, compared as UTF-8 bytes.
void sort_sites(std::vector<Site>& sites);

// The name a broken "sites.json" is given when it is set aside:
// "sites.json.broken-<yyyymmddThhmmssZ>" for the UTC time `now`.
std::string broken_site_list_name(std::time_t now);

}  // namespace sk
