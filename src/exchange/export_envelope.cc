/*
 * Writes and reads the JSON envelope around an encrypted payload. Reading is driven by tables that
 * tie each key to a member, with the nested "kdf" object handed to a table of its own. Writing
 * spells out the same keys by hand, so a changed key has to be changed in both places. The values
 * of format and version are passed on without being judged here.
 */
#include "exchange/export_envelope.h"

#include "core/json_record.h"
#include "core/json_writer.h"

namespace sk {
namespace {

const JsonRecord<ExportKdf>& kdf_record() {
  // Built on the first call and shared afterwards; C++ makes this initialization thread-safe.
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

// Gives the envelope table a function to call for the nested object.
Result<ExportKdf> read_kdf(JsonSource& src) {
  return read_record(src, kdf_record());
}

const JsonRecord<ExportEnvelope>& envelope_record() {
  static const JsonRecord<ExportEnvelope> table{
      JsonRecordRules::object("struct"),
      {
          {"format", &ExportEnvelope::format, JsonNeed::Required},
          {"version", &ExportEnvelope::version, JsonNeed::Required},
          {"kdf", &ExportEnvelope::kdf, read_kdf, JsonNeed::Required},
          {"nonce", &ExportEnvelope::nonce, JsonNeed::Required},
          {"data", &ExportEnvelope::data, JsonNeed::Required},
      }};
  return table;
}

}  // namespace

std::string write_export_envelope(const ExportEnvelope& e) {
  JsonWriter out(true);
  out.begin_object()
      .member("format", e.format)
      .member("version", uint64_t{e.version})
      .key("kdf")
      .begin_object()
      .member("alg", e.kdf.alg)
      .member("salt", e.kdf.salt)
      .member("m_cost", uint64_t{e.kdf.m_cost})
      .member("t_cost", uint64_t{e.kdf.t_cost})
      .member("p_cost", uint64_t{e.kdf.p_cost})
      .end_object()
      .member("nonce", e.nonce)
      .member("data", e.data)
      .end_object();
  return out.take();
}

Result<ExportEnvelope> parse_export_envelope(std::string_view text) {
  JsonTextSource src(text);
  // Starts with the current format and version as defaults, so the Required marks are what keeps a
  // text without these keys from passing as a current file.
  ExportEnvelope e;
  Status st = read_record_into(src, envelope_record(), e);
  if (!st) return std::move(st).take_error();
  if (auto end = src.finish(); !end) return std::move(end).take_error();
  return e;
}

}  // namespace sk
