/*
 * Turns an Argon2 hash string into a PhcHash and back. parse_phc splits the text at "$" and moves
 * one index along the fields, passing the version and the parameters only when they are present;
 * exactly a salt and a hash must remain. The first helper that refuses its piece ends the parse.
 * Limits of validity are applied during the parse, but the tighter cost bounds are not: a caller
 * has to ask within_cost_bounds for those.
 */
#include "master/phc_string.h"

#include <charconv>

#include "master/base64_unpadded.h"

namespace sk {
namespace {

constexpr uint32_t kMaxLanes = 0xFFFFFF;

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    // Without a further separator at is npos, and substr cuts the oversized count at the end of
    // the text. Even an empty text gives one part, so parse_phc can read fields[0] unchecked.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Plain decimal digits without a leading zero, within 32 bits.
std::optional<uint32_t> decimal(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  uint32_t value = 0;
  // The digits are already checked, so what can still fail here is the range: 4294967296 is
  // refused.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Argon2Variant> variant_named(std::string_view id) {
  if (id == "argon2d") return Argon2Variant::D;
  if (id == "argon2i") return Argon2Variant::I;
  if (id == "argon2id") return Argon2Variant::Id;
  return std::nullopt;
}

const char* variant_name(Argon2Variant v) {
  switch (v) {
    case Argon2Variant::D:
      return "argon2d";
    case Argon2Variant::I:
      return "argon2i";
    default:
      return "argon2id";
  }
}

// One "name=value" parameter into `h`; `seen` keeps each name to one occurrence.
bool take_param(std::string_view param, PhcHash& h, unsigned& seen) {
  size_t eq = param.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view name = param.substr(0, eq);
  std::string_view value = param.substr(eq + 1);
  static constexpr std::string_view kNames[] = {"m", "t", "p", "keyid", "data"};
  unsigned bit = 0;
  while (bit < 5 && kNames[bit] != name) ++bit;
  // bit is both the index in kNames and the position in seen: "t" sets mask 2, and a second "t"
  // finds it set. An unknown name leaves bit at 5.
  if (bit == 5 || (seen & (1u << bit)) != 0) return false;
  seen |= 1u << bit;
  if (bit < 3) {
    auto n = decimal(value);
    if (!n) return false;
    (bit == 0 ? h.m_cost : bit == 1 ? h.t_cost : h.p_cost) = *n;
    return true;
  }
  auto bytes = base64_unpadded_decode(value);
  if (!bytes) return false;
  (bit == 3 ? h.keyid : h.data) = std::move(*bytes);
  return true;
}

bool within_limits(const PhcHash& h) {
  if (h.p_cost < 1 || h.p_cost > kMaxLanes) return false;
  // Each lane needs 8 KiB, so p=4 is refused with m=31 and accepted with m=32.
  if (h.m_cost < 8 || static_cast<uint64_t>(h.m_cost) < 8ull * h.p_cost) return false;
  if (h.t_cost < 1) return false;
  if (h.keyid.size() > 8 || h.data.size() > 32) return false;
  return h.salt.size() >= 8 && h.hash.size() >= 10 && h.hash.size() <= 64;
}

}  // namespace

std::optional<PhcHash> parse_phc(std::string_view text) {
  if (text.empty() || text[0] != '$') return std::nullopt;
  auto fields = split(text.substr(1), '$');
  PhcHash h;
  auto variant = variant_named(fields[0]);
  if (!variant) return std::nullopt;
  h.variant = *variant;
  size_t next = 1;
  // substr shortens its count for a field of fewer than two characters, so an empty field simply
  // fails to match.
  if (next < fields.size() && fields[next].substr(0, 2) == "v=") {
    auto v = decimal(fields[next].substr(2));
    if (!v || (*v != kArgon2Version10 && *v != kArgon2Version13)) return std::nullopt;
    h.version = *v;
    ++next;
  }
  // An "=" marks the parameter field, since unpadded Base64 cannot contain one; without it the
  // field is taken as the salt.
  if (next < fields.size() && fields[next].find('=') != std::string_view::npos) {
    unsigned seen = 0;
    for (auto param : split(fields[next], ','))
      if (!take_param(param, h, seen)) return std::nullopt;
    ++next;
  }
  // "$argon2id$v=19$m=19456,t=2,p=1$salt$hash" has five fields and next is 3 here; without version
  // and parameters there are three fields and next is 1.
  if (fields.size() != next + 2) return std::nullopt;  // the salt and the hash, nothing more
  auto salt = base64_unpadded_decode(fields[next]);
  auto hash = base64_unpadded_decode(fields[next + 1]);
  if (!salt || !hash) return std::nullopt;
  h.salt = std::move(*salt);
  h.hash = std::move(*hash);
  if (!within_limits(h)) return std::nullopt;
  return h;
}

std::string format_phc(const PhcHash& h) {
  return std::string("$") + variant_name(h.variant) + "$v=" + std::to_string(h.version) +
         "$m=" + std::to_string(h.m_cost) + ",t=" + std::to_string(h.t_cost) +
         ",p=" + std::to_string(h.p_cost) + "$" +
         base64_unpadded_encode(h.salt.data(), h.salt.size()) + "$" +
         base64_unpadded_encode(h.hash.data(), h.hash.size());
}

// Tests the upper ends alone; the lower ones are enforced by within_limits during the parse.
bool within_cost_bounds(const PhcHash& h) {
  return h.m_cost <= kMaxArgon2MemoryCost && h.t_cost <= kMaxArgon2TimeCost &&
         h.p_cost <= kMaxArgon2Lanes;
}

}  // namespace sk
