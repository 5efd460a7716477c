/*
 * Writes and reads the JSON envelope through two static tables, one for the key-derivation record
 * and one for the envelope that nests it under "kdf". Both directions go through the same table,
 * so the keys written and the keys demanded cannot drift apart.
 */
#include "exchange/export_envelope.h"

#include "core/json_record.h"
#include "core/json_writer.h"

namespace sk {
namespace {

const JsonRecord<ExportKdf>& kdf_record() {
  // Built on the first call and shared afterwards; C++ lets one thread build it while others wait.
  static const JsonRecord<ExportKdf> table{JsonRecordRules::object("struct"),
                                           {
                                               {"alg", &ExportKdf::alg, JsonNeed::Required},
                                               {"salt", &ExportKdf::salt, JsonNeed::Required},
                                               {"m_cost", &ExportKdf::m_cost, JsonNeed::Required},
                                               {"t_cost", &ExportKdf::t_cost, JsonNeed::Required},
                                               {"p_cost", &ExportKdf::p_cost, JsonNeed::Required},
                                           }};
  return table;
}

const JsonRecord<ExportEnvelope>& envelope_record() {
  static const JsonRecord<ExportEnvelope> table{
      JsonRecordRules::object("struct"),
      {
          {"format", &ExportEnvelope::format, JsonNeed::Required},
          {"version", &ExportEnvelope::version, JsonNeed::Required},
          {"kdf", &ExportEnvelope::kdf, kdf_record(), JsonNeed::Required},
          {"nonce", &ExportEnvelope::nonce, JsonNeed::Required},
          {"data", &ExportEnvelope::data, JsonNeed::Required},
      }};
  return table;
}

}  // namespace

std::string write_export_envelope(const ExportEnvelope& e) {
  return record_text(envelope_record(), e, /*pretty=*/true);
}

Result<ExportEnvelope> parse_export_envelope(std::string_view text) {
  JsonTextSource src(text);
  // The struct's defaults cannot stand in for keys the text lacks, because every field is
  // Required.
  ExportEnvelope e;
  Status st = read_record_into(src, envelope_record(), e);
  if (!st) return std::move(st).take_error();
  // finish() catches what follows the closing brace: "{...} x" fails although the record itself
  // was read.
  if (auto end = src.finish(); !end) return std::move(end).take_error();
  return e;
}

}  // namespace sk
