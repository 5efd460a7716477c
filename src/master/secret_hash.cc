#include "master/secret_hash.h"

#include <argon2.h>
#include <openssl/crypto.h>

#include <vector>

#include "core/random.h"
#include "master/phc_string.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

argon2_type library_type(Argon2Variant v) {
  switch (v) {
    case Argon2Variant::D:
      return Argon2_d;
    case Argon2Variant::I:
      return Argon2_i;
    default:
      return Argon2_id;
  }
}

// Fills `out` (sized by the caller) with the Argon2 output of `secret` under `h`'s variant,
// version, costs, salt and associated data. The error is the library's own text.
Status compute(std::string_view secret, const PhcHash& h, std::vector<uint8_t>& out) {
  // The library wipes its copy of the password when done; so do we.
  std::string pwd(secret);
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = static_cast<uint32_t>(out.size());
  ctx.pwd = reinterpret_cast<uint8_t*>(pwd.data());
  ctx.pwdlen = static_cast<uint32_t>(pwd.size());
  ctx.salt = const_cast<uint8_t*>(h.salt.data());
  ctx.saltlen = static_cast<uint32_t>(h.salt.size());
  ctx.ad = h.data.empty() ? nullptr : const_cast<uint8_t*>(h.data.data());
  ctx.adlen = static_cast<uint32_t>(h.data.size());
  ctx.t_cost = h.t_cost;
  ctx.m_cost = h.m_cost;
  ctx.lanes = h.p_cost;
  ctx.threads = 1;  // the output does not depend on it
  ctx.version = h.version;
  ctx.flags = ARGON2_FLAG_CLEAR_PASSWORD;
  int rc = argon2_ctx(&ctx, library_type(h.variant));
  wipe_secret(pwd);
  if (rc != ARGON2_OK) return fail(argon2_error_message(rc));
  return {};
}

}  // namespace

Result<std::string> hash_secret(std::string_view secret) {
  PhcHash h;  // the defaults are the settings of new hashes
  h.salt.resize(kSaltBytes);
  if (auto st = fill_random(h.salt.data(), h.salt.size()); !st) return std::move(st).take_error();
  h.hash.resize(kHashBytes);
  if (auto st = compute(secret, h, h.hash); !st) return std::move(st).take_error();
  return format_phc(h);
}

bool verify_secret(std::string_view secret, std::string_view phc) {
  auto h = parse_phc(phc);
  if (!h || !within_cost_bounds(*h)) return false;
  std::vector<uint8_t> out(h->hash.size());
  if (!compute(secret, *h, out)) return false;
  bool same = CRYPTO_memcmp(out.data(), h->hash.data(), out.size()) == 0;
  OPENSSL_cleanse(out.data(), out.size());
  return same;
}

}  // namespace sk
