#include "exchange/import_result.h"

#include <algorithm>

#include "core/json_record.h"
#include "core/regular_file.h"
#include "core/unicode.h"

namespace sk {

Result<std::string> read_import_file(const std::string& path) {
  auto text = read_bounded_file(path, kMaxImportFileBytes, kImportFileTooLargeText);
  if (!text && text.error() != kImportFileTooLargeText) return fail(path + ": " + text.error());
  return text;
}

namespace {

const JsonRecord<ImportResult>& result_record() {
  static const JsonRecord<ImportResult> table{JsonRecordRules::object("struct ImportResult"),
                                              {
                                                  {"added", &ImportResult::added},
                                                  {"updated", &ImportResult::updated},
                                                  {"skipped", &ImportResult::skipped},
                                              }};
  return table;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace

bool has_usable_values(const Site& site) {
  for (const std::string* value : {&site.host, &site.user, &site.localPath, &site.remotePath})
    if (has_control_character(*value)) return false;
  return true;
}

SiteFolderIndex::SiteFolderIndex(const std::vector<Site>& sites) {
  for (size_t i = 0; i < sites.size(); ++i) add(sites[i].localPath, i);
}

std::optional<size_t> SiteFolderIndex::find(std::string_view path) const {
  const std::string wanted = normalize_local_path(path);
  if (wanted.empty()) return std::nullopt;
  auto it = index_.find(wanted);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

void SiteFolderIndex::add(std::string_view path, size_t index) {
  std::string key = normalize_local_path(path);
  if (!key.empty()) index_.emplace(std::move(key), index);
}

std::string import_result_json(const ImportResult& r) {
  return record_text(result_record(), r);
}

std::string normalize_local_path(std::string_view path) {
  std::string s = trim_white_space(path);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  std::replace(s.begin(), s.end(), '/', '\\');
  return to_lower(s);
}

std::optional<size_t> find_site_index_by_id(const std::vector<Site>& sites, std::string_view id) {
  for (size_t i = 0; i < sites.size(); ++i)
    if (sites[i].id == id) return i;
  return std::nullopt;
}

std::optional<size_t> find_site_index_by_path(const std::vector<Site>& sites,
                                              std::string_view path) {
  const std::string wanted = normalize_local_path(path);
  // Without this test, a path such as "/" would match the first site that has no folder.
  if (wanted.empty()) return std::nullopt;
  for (size_t i = 0; i < sites.size(); ++i)
    if (normalize_local_path(sites[i].localPath) == wanted) return i;
  return std::nullopt;
}

}  // namespace sk
