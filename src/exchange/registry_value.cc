// Looking keys up and reading values of the Wine registry as text.
#include <cstdlib>

#include "core/unicode.h"
#include "exchange/utf16.h"
#include "exchange/wine_registry.h"

namespace sk {
namespace {

// Closing NULs are dropped first; those left in a multi-string separate its entries, so "a", NUL,
// "b", NUL, NUL becomes "a" and "b" on two lines.
std::string string_value_text(const RegistryValue& value) {
  std::u16string text = utf16_from_le_bytes(value.data);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  if (value.type == kRegMultiSz)
    for (auto& u : text)
      if (u == u'\0') u = u'\n';
  return utf16_to_utf8(text);
}

std::string number_value_text(const RegistryValue& value) {
  if (value.data.size() != 4) return "";
  uint32_t n = 0;
  for (int k = 0; k < 4; ++k) {
    // The loop takes the most significant byte first, which is the last one in a little-endian
    // kRegDword: bytes 02 01 00 00 give 258.
    const int index = value.type == kRegDword ? 3 - k : k;
    n = n << 8 | static_cast<uint8_t>(value.data[static_cast<size_t>(index)]);
  }
  return std::to_string(n);
}

}  // namespace

// Empty parts are skipped, so leading, doubled or trailing backslashes do no harm and an empty
// path returns `from` itself. The result points into the tree and must not outlive it.
const RegistryKey* open_registry_key(const RegistryKey& from, std::string_view path) {
  const RegistryKey* key = &from;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      auto it = key->subkeys.find(to_lower(path.substr(start, end - start)));
      if (it == key->subkeys.end()) return nullptr;
      key = it->second.get();
    }
    start = end + 1;
  }
  return key;
}

std::vector<std::string> registry_subkey_names(const RegistryKey& key) {
  std::vector<std::string> names;
  names.reserve(key.subkeys.size());
  // The map is keyed by the lower-case name; the child keeps the spelling of the file.
  for (const auto& [folded, child] : key.subkeys) names.push_back(child->name);
  return names;
}

std::string registry_value_text(const RegistryKey& key, std::string_view name) {
  // The parser stores the "@" value under the empty name, so an empty `name` asks for it.
  auto it = key.values.find(to_lower(name));
  if (it == key.values.end()) return "";
  const RegistryValue& value = it->second;
  switch (value.type) {
    case kRegSz:
    case kRegExpandSz:
    case kRegMultiSz:
      return trim_white_space(string_value_text(value));
    case kRegDword:
    case kRegDwordBigEndian:
      return number_value_text(value);
    default:
      return "";
  }
}

std::filesystem::path wine_prefix_folder() {
  const char* prefix = std::getenv("WINEPREFIX");
  // A variable that is set but empty counts as not set.
  if (prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".wine";
}

}  // namespace sk
