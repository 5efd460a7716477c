/*
 * Narrows integers from a JsonSource to fixed widths and builds the failure texts the record
 * templates share. The unsigned readers leave type and range checks to read_unsigned; read_i64
 * makes its own. The error builders consume nothing, so call them before reading on: error() adds
 * the source's current position.
 */
#include "core/json_record.h"

#include <limits>

namespace sk {

Result<uint8_t> read_u8(JsonSource& src) {
  auto n = read_unsigned(src, std::numeric_limits<uint8_t>::max(), "u8");
  if (!n) return std::move(n).take_error();
  return static_cast<uint8_t>(*n);
}

Result<uint16_t> read_u16(JsonSource& src) {
  auto n = read_unsigned(src, std::numeric_limits<uint16_t>::max(), "u16");
  if (!n) return std::move(n).take_error();
  return static_cast<uint16_t>(*n);
}

Result<uint32_t> read_u32(JsonSource& src) {
  auto n = read_unsigned(src, std::numeric_limits<uint32_t>::max(), "u32");
  if (!n) return std::move(n).take_error();
  return static_cast<uint32_t>(*n);
}

Result<uint64_t> read_u64(JsonSource& src) {
  return read_unsigned(src, std::numeric_limits<uint64_t>::max(), "u64");
}

Result<int64_t> read_i64(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  // Judged from the peek, because invalid_type() consumes a scalar itself. A float such as 21.0 is
  // refused here too.
  if (*kind != JsonSource::Kind::Unsigned && *kind != JsonSource::Kind::Negative)
    return src.invalid_type("i64");
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  if (s->kind == JsonScalar::Kind::Negative) return s->negative_value;
  // Non-negative numbers arrive unsigned, so 9223372036854775808 gets this far; the cast below
  // would turn it negative.
  if (s->unsigned_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return src.error("invalid value: " + describe_scalar(*s) + ", expected i64");
  return static_cast<int64_t>(s->unsigned_value);
}

Error missing_field_error(JsonSource& src, const JsonRecordRules& rules, std::string_view key) {
  if (!rules.missing_text.empty()) return fail(std::string(rules.missing_text));
  return src.error("missing field `" + std::string(key) + "`");
}

// `fields` counts optional fields too: one element read for three fields gives "invalid length 1,
// ... with 3 elements".
Error short_array_error(JsonSource& src, const JsonRecordRules& rules, size_t read, size_t fields) {
  return src.error("invalid length " + std::to_string(read) + ", expected " +
                   std::string(rules.expected) + " with " + std::to_string(fields) + " elements");
}

Error duplicate_field_error(JsonSource& src, std::string_view key) {
  return src.error("duplicate field `" + std::string(key) + "`");
}

}  // namespace sk
