#include "sites/site_list.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "core/debug_log.h"
#include "core/file_write.h"
#include "core/json_reader.h"
#include "core/json_record.h"
#include "core/json_writer.h"
#include "core/os_error.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "sites/site_json.h"
#include "sites/site_secrets.h"

namespace sk {

Result<std::vector<Site>> parse_site_list(std::string_view text) {
  JsonTextSource src(text);
  auto sites = read_list<Site>(src, read_site);
  if (!sites) return sites;
  if (auto st = src.finish(); !st) return std::move(st).take_error();
  return sites;
}

void renew_reserved_ids(std::vector<Site>& sites) {
  for (Site& site : sites) {
    // An empty id passes this check and stays empty.
    if (is_acceptable_record_id(site.id)) continue;
    site.id = new_uuid_v4();
    // Nothing is stored under the new id.
    site.hasPassword = false;
    for (Login& login : site.logins) login.hasPassword = false;
  }
}

SiteListLoad load_site_list(const std::filesystem::path& data_dir) {
  SiteListLoad out;
  auto text = read_file(data_dir / kSitesFileName);
  if (!text) {
    // A missing file is the normal first start; anything else is kept for the user.
    out.broken = text.error() != os_error_text(ENOENT);
    if (out.broken) debug_log([&] { return "site list not read: " + text.error(); });
    return out;
  }
  if (!is_valid_utf8(*text)) {
    debug_log("site list not read: it is not UTF-8");
    out.broken = true;
    return out;
  }
  auto sites = parse_site_list(*text);
  if (!sites) {
    debug_log([&] { return "site list not read: " + sites.error(); });
    out.broken = true;
    return out;
  }
  out.sites = std::move(*sites);
  // The new ids exist only in the returned list; nothing here writes them to the file.
  renew_reserved_ids(out.sites);
  return out;
}

std::vector<Site> load_sites(const std::filesystem::path& data_dir) {
  return load_site_list(data_dir).sites;
}

std::string site_list_text(const std::vector<Site>& sites) {
  JsonWriter w(/*pretty=*/true);
  write_list(w, sites, write_site);
  return w.take();
}

void sort_sites(std::vector<Site>& sites) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(sites.size());
  // Each name is lowered once, not per comparison, and paired with its position: "b", "A" gives
  // ("b",0), ("a",1), which sorts to positions 1, 0.
  for (size_t i = 0; i < sites.size(); ++i) keys.emplace_back(to_lower(sites[i].name), i);
  // std::string compares char_traits<char>, which orders bytes as unsigned values.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Site> sorted;
  sorted.reserve(sites.size());
  // Each position occurs once in `keys`, so no site is moved from twice.
  for (auto& k : keys) sorted.push_back(std::move(sites[k.second]));
  sites = std::move(sorted);
}

std::string broken_site_list_name(std::time_t now) {
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return std::string(kSitesFileName) + ".broken-" + buf;
}

}  // namespace sk
