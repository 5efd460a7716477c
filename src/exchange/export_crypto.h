// The cryptography of export files: the key from the export password (Argon2id, version 19,
// 32 bytes, with the file's own costs and salt) and AES-256-GCM with a 12-byte nonce, no
// associated data and the 16-byte tag appended to the ciphertext. Pure functions apart from
// the random source; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

inline constexpr const char* kExportDamaged = "Exportdatei beschädigt";
inline constexpr const char* kWrongPasswordOrDamaged = "Falsches Passwort oder beschädigte Datei";
inline constexpr const char* kEncryptionFailed = "Verschlüsselung fehlgeschlagen";

// What an export file says about its key: "alg" and the Base64 "salt" as written, the costs.
struct ExportKdf {
  std::string alg = "argon2id";
  std::string salt;         // Base64
  uint32_t m_cost = 65536;  // KiB
  uint32_t t_cost = 3;
  uint32_t p_cost = 1;
};

// The costs this system accepts from a file at most; a file beyond them is refused before
// any memory is taken for the derivation.
inline constexpr uint32_t kMaxExportMemoryCost = 1048576;  // 1 GiB
inline constexpr uint32_t kMaxExportTimeCost = 16;
inline constexpr uint32_t kMaxExportLanes = 16;

inline constexpr size_t kExportKeySize = 32;
inline constexpr size_t kExportNonceSize = 12;
inline constexpr size_t kExportTagSize = 16;
inline constexpr uint64_t kMaxExportPayload = uint64_t{1} << 36;

// A derived key; wiped when it leaves scope. Not copyable, so it exists once.
class ExportKey {
 public:
  ExportKey() = default;
  ~ExportKey();
  ExportKey(ExportKey&& other) noexcept;
  ExportKey& operator=(ExportKey&&) = delete;
  ExportKey(const ExportKey&) = delete;
  ExportKey& operator=(const ExportKey&) = delete;

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<uint8_t, kExportKeySize> bytes_{};
};

// Argon2's refusals of a file's costs, in the order it checks them.
inline constexpr const char* kMemoryCostTooSmall = "Speicherkosten der Schlüsselableitung zu klein";
inline constexpr const char* kTimeCostTooSmall = "Zeitkosten der Schlüsselableitung zu klein";
inline constexpr const char* kTooFewThreads = "Zu wenige Threads für die Schlüsselableitung";
inline constexpr const char* kTooManyThreads = "Zu viele Threads für die Schlüsselableitung";

// Decodes the salt ("Exportdatei beschädigt"), checks the costs (kMemoryCostTooSmall,
// kTimeCostTooSmall, kTooFewThreads, kTooManyThreads), then with Argon2's own texts the salt
// and password ("salt is too short", "password is too long", "salt is too long"), refuses
// costs above our bounds ("Exportdatei beschädigt") and derives the key.
Result<ExportKey> derive_export_key(std::string_view password, const ExportKdf& kdf);

// Ciphertext followed by the tag. "Verschlüsselung fehlgeschlagen" for a payload above
// 2^36 bytes or a failure of the cipher.
Result<std::string> seal_export_payload(const ExportKey& key, std::string_view nonce,
                                        std::string_view plaintext);

// The plaintext of `data` (ciphertext and tag), or "Falsches Passwort oder beschädigte Datei"
// when it is shorter than the tag or does not authenticate. `nonce` must be 12 bytes.
Result<std::string> open_export_payload(const ExportKey& key, std::string_view nonce,
                                        std::string_view data);

// `n` bytes from the system's random source (core/random.h), or the text of its failure.
Result<std::string> export_random_bytes(size_t n);

}  // namespace sk
