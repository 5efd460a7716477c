// Fuzz target: the text of a Wine "user.reg" file, then the lookups the import makes in it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/wine_registry.h"

namespace {

void walk(const sk::RegistryKey& key, int depth) {
  if (depth > 64) return;
  for (const auto& [name, value] : key.values) (void)sk::registry_value_text(key, name);
  for (const std::string& name : sk::registry_subkey_names(key)) {
    if (const sk::RegistryKey* sub = sk::open_registry_key(key, name)) walk(*sub, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sk::Registry reg =
      sk::Registry::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  walk(reg.root(), 0);
  (void)sk::open_registry_key(reg.root(), "Software\\Adobe\\Common");
  return 0;
}
