/*
 * Reads the update manifest from a response body through a static table that binds the two
 * required members to the fields of Manifest.
 */
#include "update/manifest.h"

#include "core/json_record.h"

namespace sk {
namespace {

const JsonRecord<Manifest>& manifest_record() {
  static const JsonRecord<Manifest> table{JsonRecordRules::object_or_array("struct Manifest"),
                                          {
                                              {"version", &Manifest::version, JsonNeed::Required},
                                              {"url", &Manifest::url, JsonNeed::Required},
                                          }};
  return table;
}

}  // namespace

Result<Manifest> read_manifest(std::string_view body) {
  JsonTextSource src(body);
  auto m = read_record(src, manifest_record());
  if (m) {
    // Trailing text replaces the record with an error here, so both kinds of failure get the same
    // prefix below.
    if (auto st = src.finish(); !st) m = std::move(st).take_error();
  }
  if (!m) return fail("Failed to read JSON: " + m.error());
  return m;
}

}  // namespace sk
