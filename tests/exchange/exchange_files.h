// Test files of the exchange tests: the fixed export file made with a known salt and nonce
// by a separate tool (the reference Argon2 library and Python's AES-GCM), and its payload.
#pragma once

#include <filesystem>
#include <string>

#include "core/file_write.h"

namespace sk::test {

inline std::filesystem::path exchange_data(const char* name) {
  return std::filesystem::path(STAGEKEEPER_SOURCE_DIR) / "tests" / "exchange" / "data" / name;
}

inline std::string exchange_file(const char* name) {
  auto text = read_file(exchange_data(name));
  return text ? *text : std::string();
}

// known.twsites: password, salt 00..0f, nonce a0..ab, m 65536, t 3, p 1.
inline constexpr const char* kKnownPassword = "Export-Passw0rt";
inline std::string known_salt() {
  std::string s;
  for (int i = 0; i < 16; ++i) s += static_cast<char>(i);
  return s;
}
inline std::string known_nonce() {
  std::string s;
  for (int i = 0xa0; i < 0xac; ++i) s += static_cast<char>(i);
  return s;
}

}  // namespace sk::test
