// Argon2 password hash strings in the PHC string format:
//   $<argon2d|argon2i|argon2id>[$v=<16|19>][$<name>=<value>(,<name>=<value>)*]$<salt>$<hash>
// with the parameters m, t, p (decimal) and keyid, data (Base64), salt and hash in unpadded
// standard Base64. An absent version means 19; absent m, t, p mean 19456, 2 and 1.
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

enum class Argon2Variant { D, I, Id };

inline constexpr uint32_t kArgon2Version10 = 0x10;
inline constexpr uint32_t kArgon2Version13 = 0x13;

struct PhcHash {
  Argon2Variant variant = Argon2Variant::Id;
  uint32_t version = kArgon2Version13;
  uint32_t m_cost = 19456;  // KiB
  uint32_t t_cost = 2;
  uint32_t p_cost = 1;
  std::vector<uint8_t> keyid;  // names a key; no key is ever used, so it takes no part
  std::vector<uint8_t> data;   // associated data
  std::vector<uint8_t> salt;
  std::vector<uint8_t> hash;
};

// The highest costs a stored hash may name (those an export file may name, too). A hash
// beyond them would make a verification take minutes or gigabytes; it verifies nothing, and a
// master record holding one reads as damaged.
inline constexpr uint32_t kMaxArgon2MemoryCost = 1048576;  // KiB: 1 GiB
inline constexpr uint32_t kMaxArgon2TimeCost = 16;
inline constexpr uint32_t kMaxArgon2Lanes = 16;

// True when `h` names costs within the bounds above.
bool within_cost_bounds(const PhcHash& h);

// The hash described by `text`, or none when the text does not parse or a value breaks the
// limits: m at least 8 and at least 8 * p, t at least 1, p from 1 to 16777215, keyid at most 8
// and data at most 32 bytes, a salt of at least 8 bytes, a hash of 10 to 64 bytes.
std::optional<PhcHash> parse_phc(std::string_view text);

// The string of `h`, always with version and all three costs; keyid and data are not written.
std::string format_phc(const PhcHash& h);

}  // namespace sk
