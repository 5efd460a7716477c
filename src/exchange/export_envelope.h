// The clear-text envelope of an export file: format name, version, key-derivation record,
// nonce and encrypted payload, as JSON. The writer produces the indented layout of our files;
// the reader takes any JSON layout but nothing before or after the object. Pure functions;
// any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"
#include "exchange/export_crypto.h"

namespace sk {

inline constexpr const char* kExportFormat = "tw-stagekeeper-export";
inline constexpr uint32_t kExportVersion = 1;
inline constexpr const char* kNotAnExportFile = "Keine gültige StageKeeper-Exportdatei";
inline constexpr const char* kExportFromNewerVersion =
    "Die Exportdatei stammt aus einer neueren Version";

struct ExportEnvelope {
  std::string format = kExportFormat;
  uint32_t version = kExportVersion;
  ExportKdf kdf;
  std::string nonce;  // Base64 of 12 bytes
  std::string data;   // Base64 of ciphertext and tag
};

// The file text: keys in order, two-space indent, no line break after the last brace.
std::string write_export_envelope(const ExportEnvelope& envelope);

// The envelope as written, every key required and unknown keys ignored; the error is the
// JSON reader's message (the importer answers "Keine gültige StageKeeper-Exportdatei").
Result<ExportEnvelope> parse_export_envelope(std::string_view text);

}  // namespace sk
