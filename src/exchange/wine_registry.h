// A read-only registry over a Wine prefix's "user.reg", the file in which Wine keeps the keys
// of HKEY_CURRENT_USER. Keys and value names are looked up without regard to case, subkeys
// are enumerated in case-insensitive order, and values keep their registry type and bytes
// (texts as UTF-16LE with their terminating NUL, as the Windows registry holds them).
// A parsed Registry is an immutable value; reading it is safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace sk {

// Registry value types as Windows numbers them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegDwordBigEndian = 5;
inline constexpr uint32_t kRegMultiSz = 7;

struct RegistryValue {
  uint32_t type = kRegSz;
  std::string data;  // the raw bytes
};

struct RegistryKey {
  std::string name;  // as written in the file
  // Both maps are keyed by the lower-cased name, which gives the enumeration order.
  std::map<std::string, RegistryValue> values;
  std::map<std::string, std::unique_ptr<RegistryKey>> subkeys;
};

class Registry {
 public:
  Registry() : root_(std::make_unique<RegistryKey>()) {}
  Registry(Registry&&) = default;
  Registry& operator=(Registry&&) = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Reads the text of a "user.reg" file. Lines it cannot read are passed over, as Wine does.
  static Registry parse(std::string_view text);
  // Reads the file through read_import_file: a missing file gives an empty registry; one that
  // is not a regular file or is larger than an import file may be fails with that error.
  static Result<Registry> read(const std::filesystem::path& file);
  // read, with every failure an empty registry.
  static Registry load(const std::filesystem::path& file);

  // HKEY_CURRENT_USER.
  const RegistryKey& root() const { return *root_; }

 private:
  std::unique_ptr<RegistryKey> root_;
};

// The key at the "\"-separated path below `from`, or null when a part is missing.
const RegistryKey* open_registry_key(const RegistryKey& from, std::string_view path);

// The names of the key's subkeys, in case-insensitive order.
std::vector<std::string> registry_subkey_names(const RegistryKey& key);

// The value as text: a string value (plain, expandable but not expanded, or multi-string)
// without its trailing NULs, the NULs between the parts of a multi-string as line feeds,
// ill-formed UTF-16 as U+FFFD; a 32-bit number (little- or big-endian) in decimal; a missing
// value or any other type as the empty text. The text is trimmed of white space.
std::string registry_value_text(const RegistryKey& key, std::string_view name);

// The prefix Wine uses: $WINEPREFIX, else ~/.wine.
std::filesystem::path wine_prefix_folder();

}  // namespace sk
