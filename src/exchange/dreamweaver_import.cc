/*
 * Turns site definitions found in a registry into Site values, then folds such values into an
 * existing site list. The first stage walks the versions and their definitions, works out the
 * local folder, and builds a full Site when the folder is new and its values are usable. The
 * second stage matches by local folder and either appends the candidate or fills gaps in the site
 * already there. Both stages use a SiteFolderIndex that maps a folder to a position in the list,
 * so index and list must grow in step.
 */
#include "exchange/dreamweaver_import.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "core/uuid.h"
#include "sites/site_list.h"

namespace sk {
namespace {

// Digits with an optional "+" in front, as a number up to `max`; none otherwise.
std::optional<uint64_t> parse_unsigned(std::string_view s, uint64_t max) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so n cannot wrap or pass max. With max 65535 and n 6553, digit 5
    // gives the limit 6553 and passes, while digit 6 gives 6552 and is refused. The subtraction
    // needs a max of at least 9.
    if (n > (max - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// The pieces of `text` between runs of Unicode White_Space.
std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT moves i past the character and gives a negative c for ill-formed bytes. Those bytes
    // stay in the piece unchanged.
    if (c >= 0 && u_isUWhiteSpace(c)) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      // A moved-from string has no specified content, so it is emptied before the next piece.
      piece.clear();
    } else {
      piece.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

// "Cloaked Patterns", then the last part of each numbered "Cloaked Dir" value.
std::vector<std::string> cloaked_entries(const RegistryKey& def) {
  std::vector<std::string> out = split_white_space(registry_value_text(def, "Cloaked Patterns"));
  // A count that is not a number, or does not fit 64 bits, reads as 0 and no folders are taken.
  const uint64_t dirs =
      parse_unsigned(registry_value_text(def, "Cloaked Dirs"), UINT64_MAX).value_or(0);
  for (uint64_t i = 0; i < std::min(dirs, kMaxCloakedDirs); ++i) {
    std::string dir = registry_value_text(def, "Cloaked Dir " + std::to_string(i));
    if (dir.empty()) continue;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    // "C:\Shop\_notes\" has lost its last separator by now, so the cut leaves "_notes".
    const size_t cut = dir.find_last_of("\\/");
    out.push_back(cut == std::string::npos ? dir : dir.substr(cut + 1));
  }
  return out;
}

Site candidate(const RegistryKey& def, std::string local_path) {
  Site site;
  site.id = new_uuid_v4();
  site.name = registry_value_text(def, "Site Name");
  site.localPath = std::move(local_path);
  HostPort hp = split_host_port(registry_value_text(def, "SiteServer 0\\Host"));
  site.host = std::move(hp.host);
  site.port = hp.port;
  site.user = registry_value_text(def, "SiteServer 0\\User");
  site.remotePath = registry_value_text(def, "SiteServer 0\\Remote Directory");
  // Just the text "0" turns passive mode off, whereas uploading on save below needs exactly "1".
  site.passive = registry_value_text(def, "SiteServer 0\\PASV FTP") != "0";
  site.exclude = cloaked_entries(def);
  site.webUrl = registry_value_text(def, "Root URL");
  site.uploadOnSave = registry_value_text(def, "SiteServer 0\\Site Server Auto Upload") == "1";
  site.source = "dreamweaver";
  return site;
}

// The definition's folder without trailing "\", with a drive letter translated.
std::string definition_folder(const RegistryKey& def, const std::filesystem::path& prefix) {
  std::string dir = registry_value_text(def, "Local Directory");
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir.empty() ? dir : wine_drive_to_linux(prefix, dir);
}

// Fills what `target` lacks from `c`; true when anything was filled.
bool complete_site(Site& target, const Site& c) {
  bool filled = false;
  for (auto field : {&Site::host, &Site::user, &Site::remotePath, &Site::webUrl}) {
    if ((target.*field).empty() && !(c.*field).empty()) {
      target.*field = c.*field;
      filled = true;
    }
  }
  // The list is taken whole into an empty one; two filled lists are not merged.
  if (target.exclude.empty() && !c.exclude.empty()) {
    target.exclude = c.exclude;
    filled = true;
  }
  if (filled) target.port = c.port;
  return filled;
}

}  // namespace

HostPort split_host_port(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    // "host:" and "host:70000" both fail here, so they keep the colon and digits as part of the
    // host and get port 21.
    if (auto port = parse_unsigned(text.substr(colon + 1), 65535))
      return {std::string(text.substr(0, colon)), static_cast<uint16_t>(*port)};
  }
  return {std::string(text), 21};
}

std::vector<Site> dreamweaver_candidates(const Registry& registry,
                                         const std::filesystem::path& prefix, uint64_t* refused) {
  std::vector<Site> out;
  const RegistryKey* common = open_registry_key(registry.root(), "Software\\Adobe\\Common");
  if (!common) return out;
  SiteFolderIndex seen(out);
  for (const std::string& version : registry_subkey_names(*common)) {
    const RegistryKey* sites = open_registry_key(*common, version + "\\Sites");
    if (!sites) continue;
    for (const std::string& name : registry_subkey_names(*sites)) {
      const RegistryKey* def = open_registry_key(*sites, name);
      if (!def) continue;
      std::string folder = definition_folder(*def, prefix);
      // Tested before candidate() so that a repeated folder costs no further registry reads. These
      // skips do not count as refused.
      if (folder.empty() || seen.find(folder)) continue;
      Site site = candidate(*def, std::move(folder));
      if (!has_usable_values(site)) {
        // The folder is not added to seen, so a later definition of the same folder can still be
        // accepted. The counter is added to, not reset.
        if (refused) ++*refused;
        continue;
      }
      // Must come before the push: out.size() is then the position the site will get, and
      // localPath has not been moved away yet.
      seen.add(site.localPath, out.size());
      out.push_back(std::move(site));
    }
  }
  return out;
}

ImportResult merge_dreamweaver_candidates(std::vector<Site>& sites,
                                          const std::vector<Site>& candidates) {
  ImportResult result;
  SiteFolderIndex folders(sites);
  for (const Site& c : candidates) {
    auto target = folders.find(c.localPath);
    if (!target) {
      // Records the new site, so a later candidate with this folder completes it instead of adding
      // a second one.
      folders.add(c.localPath, sites.size());
      sites.push_back(c);
      ++result.added;
    } else if (complete_site(sites[*target], c)) {
      ++result.updated;
    } else {
      ++result.skipped;
    }
  }
  // Sorting comes last because the positions held in folders refer to the unsorted list.
  sort_sites(sites);
  return result;
}

}  // namespace sk
