/*
 * Derives an export key from a password with Argon2id and uses it to seal and open payloads with
 * AES-256-GCM. A sealed payload is the ciphertext followed by its authentication tag; salt, costs
 * and nonce are not part of it, so the caller has to keep them for opening. Sealing and opening
 * share the context setup and the piecewise update through a small table of EVP functions, and
 * differ in how they finish with the tag. Failures come back as Result errors.
 */
#include "exchange/export_crypto.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "core/base64.h"
#include "core/random.h"

namespace sk {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The EVP calls in which sealing and opening differ: EVP_Encrypt* or EVP_Decrypt*.
struct GcmSteps {
  // The final calls are not in this table, because sealing reads the tag after its final call and
  // opening must set the tag before it.
  int (*init)(EVP_CIPHER_CTX*, const EVP_CIPHER*, ENGINE*, const unsigned char*,
              const unsigned char*);
  int (*update)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
};
constexpr GcmSteps kSealSteps{EVP_EncryptInit_ex, EVP_EncryptUpdate};
constexpr GcmSteps kOpenSteps{EVP_DecryptInit_ex, EVP_DecryptUpdate};

// A context set up for AES-256-GCM with `key` and the nonce `iv`, or none.
CipherContext gcm_context(const GcmSteps& steps, const ExportKey& key, std::string_view iv) {
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return ctx;
  auto* nonce = reinterpret_cast<const unsigned char*>(iv.data());
  // The order matters: the cipher is chosen first, then the nonce length, and then key and nonce
  // are loaded. The last step reads kExportNonceSize bytes from iv, so callers check its size
  // beforehand.
  if (steps.init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kExportNonceSize, nullptr) != 1 ||
      steps.init(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1)
    ctx.reset();
  return ctx;
}

// Runs the `size` bytes at `src` through `steps.update` into `dst`. EVP takes int lengths, so
// the bytes go in pieces. False when a piece fails or comes out at another length.
bool gcm_update(const GcmSteps& steps, EVP_CIPHER_CTX* ctx, unsigned char* dst,
                const unsigned char* src, size_t size) {
  for (size_t done = 0; done < size;) {
    // A piece is at most 1 GiB, which fits an int: 2.5 GiB goes through as 1, 1 and 0.5 GiB. GCM
    // puts out as many bytes as it takes in, hence the test of n against piece.
    const int piece = static_cast<int>(std::min<size_t>(size - done, 1 << 30));
    int n = 0;
    if (steps.update(ctx, dst + done, &n, src + done, piece) != 1 || n != piece) return false;
    done += static_cast<size_t>(piece);
  }
  return true;
}

// Argon2's own refusals of the costs, in the order it checks them, in the import's language.
Status check_costs(const ExportKdf& kdf) {
  // The product is taken in 64 bits, since a p_cost of 2^29 would wrap to 0 in 32 bits. Four lanes
  // need an m_cost of at least 32. A p_cost of 0 gets past this line and is caught below.
  if (kdf.m_cost < 8 || uint64_t{kdf.m_cost} < 8 * uint64_t{kdf.p_cost})
    return fail(kMemoryCostTooSmall);
  if (kdf.t_cost == 0) return fail(kTimeCostTooSmall);
  if (kdf.p_cost == 0) return fail(kTooFewThreads);
  if (kdf.p_cost >= (uint32_t{1} << 24)) return fail(kTooManyThreads);
  return {};
}

// Costs are limited before the derivation so that a file cannot demand gigabytes of memory
// or endless passes.
bool within_bounds(const ExportKdf& kdf) {
  return kdf.m_cost <= kMaxExportMemoryCost && kdf.t_cost <= kMaxExportTimeCost &&
         kdf.p_cost <= kMaxExportLanes;
}

}  // namespace

ExportKey::~ExportKey() {
  // OPENSSL_cleanse is used because a plain memset of memory about to die may be optimized away.
  OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

// Moving a byte array copies it, so the source is wiped to leave the key in one place.
ExportKey::ExportKey(ExportKey&& other) noexcept : bytes_(other.bytes_) {
  OPENSSL_cleanse(other.bytes_.data(), other.bytes_.size());
}

Result<ExportKey> derive_export_key(std::string_view password, const ExportKdf& kdf) {
  auto salt = base64_decode(kdf.salt);
  if (!salt) return fail(kExportDamaged);
  if (auto st = check_costs(kdf); !st) return std::move(st).take_error();
  if (salt->size() < 8) return fail("salt is too short");
  // Argon2 takes 32-bit lengths, so longer input is refused rather than cut.
  if (password.size() > UINT32_MAX) return fail("password is too long");
  if (salt->size() > UINT32_MAX) return fail("salt is too long");
  // Costs that Argon2 itself would refuse have already got their own text; those beyond this
  // program's limits are reported as a damaged export. This has to stay ahead of the hash call,
  // which allocates the memory asked for.
  if (!within_bounds(kdf)) return fail(kExportDamaged);
  ExportKey key;
  int rc = argon2id_hash_raw(kdf.t_cost, kdf.m_cost, kdf.p_cost, password.data(), password.size(),
                             salt->data(), salt->size(), key.data(), kExportKeySize);
  if (rc != ARGON2_OK) return fail(argon2_error_message(rc));
  return key;
}

// The nonce must not be used twice with one key, as GCM loses its protection then. Nothing here
// checks for that.
Result<std::string> seal_export_payload(const ExportKey& key, std::string_view nonce,
                                        std::string_view plaintext) {
  if (plaintext.size() > kMaxExportPayload || nonce.size() != kExportNonceSize)
    return fail(kEncryptionFailed);
  auto ctx = gcm_context(kSealSteps, key, nonce);
  if (!ctx) return fail(kEncryptionFailed);
  // The extra room at the end receives the tag, so the result is kExportTagSize longer than the
  // plaintext.
  std::string out(plaintext.size() + kExportTagSize, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  auto* src = reinterpret_cast<const unsigned char*>(plaintext.data());
  if (!gcm_update(kSealSteps, ctx.get(), dst, src, plaintext.size()))
    return fail(kEncryptionFailed);
  const size_t done = plaintext.size();
  int n = 0;
  // The tag exists once the final call has run. GCM holds no bytes back, so n must be 0 and dst +
  // done is still free for the tag.
  if (EVP_EncryptFinal_ex(ctx.get(), dst + done, &n) != 1 || n != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kExportTagSize, dst + done) != 1)
    return fail(kEncryptionFailed);
  return out;
}

Result<std::string> open_export_payload(const ExportKey& key, std::string_view nonce,
                                        std::string_view data) {
  // Keeps the subtraction below from wrapping. Data of exactly the tag's size is allowed and opens
  // to an empty payload.
  if (data.size() < kExportTagSize || nonce.size() != kExportNonceSize)
    return fail(kWrongPasswordOrDamaged);
  const size_t length = data.size() - kExportTagSize;
  auto ctx = gcm_context(kOpenSteps, key, nonce);
  if (!ctx) return fail(kWrongPasswordOrDamaged);
  std::string out(length, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  auto* src = reinterpret_cast<const unsigned char*>(data.data());
  if (!gcm_update(kOpenSteps, ctx.get(), dst, src, length)) return fail(kWrongPasswordOrDamaged);
  const size_t done = length;
  unsigned char tag[kExportTagSize];
  // Copied because the control call takes a non-const pointer.
  std::copy(src + length, src + data.size(), tag);
  int n = 0;
  // The text in out is unverified until the final call accepts the tag, so it is wiped on a
  // mismatch and not returned. A wrong key and altered data look the same here.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kExportTagSize, tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), dst + done, &n) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    return fail(kWrongPasswordOrDamaged);
  }
  return out;
}

Result<std::string> export_random_bytes(size_t n) {
  std::string out(n, '\0');
  // A failed draw may leave out partly filled, so it is dropped and the error returned.
  if (auto st = fill_random(out.data(), n); !st) return std::move(st).take_error();
  return out;
}

}  // namespace sk
