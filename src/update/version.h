// Version numbers as the update check compares them: three unsigned 64-bit numbers read
// leniently from a text such as "v0.1.9-beta". Pure functions; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace sk {

struct VersionTriple {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

// Trims Unicode white space, drops every leading small "v", ignores what follows the first
// "-" or "+", and reads the first three "."-separated pieces; a piece that is empty, not all
// digits 0-9 or beyond 64 bits reads as 0, as does a missing one. Never fails.
VersionTriple parse_version(std::string_view text);

}  // namespace sk
