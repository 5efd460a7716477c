#include "core/json_reader.h"

#include <limits>

#include "core/name_bytes.h"
#include "core/os_error.h"

namespace sk {

Result<std::string> read_string(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::String) return src.invalid_type("a string");
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  return std::move(s->text);
}

// Takes only true and false; 1 or "true" is a type error. The kind is checked before reading so
// that invalid_type can still describe the value.
Result<bool> read_bool(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Bool) return src.invalid_type("a boolean");
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  return s->boolean;
}

// Reads an integer from 0 to `max`; `expected` is the wording used in both kinds of error. Numbers
// of kind Float are refused, even 5.0, and so is -0, which is shown as `-0.0`.
Result<uint64_t> read_unsigned(JsonSource& src, uint64_t max, std::string_view expected) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  // A negative integer is let through here so that it is reported as an invalid value, not as an
  // invalid type.
  if (*kind != JsonSource::Kind::Unsigned && *kind != JsonSource::Kind::Negative)
    return src.invalid_type(expected);
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  // The kind is tested first because unsigned_value holds the number only for an Unsigned scalar.
  // With a `max` of 65535, 70000 fails as "invalid value: integer `70000`".
  if (s->kind == JsonScalar::Kind::Negative || s->unsigned_value > max) {
    return src.error("invalid value: " + describe_scalar(*s) + ", expected " +
                     std::string(expected));
  }
  return s->unsigned_value;
}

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
  if (*kind != JsonSource::Kind::Unsigned && *kind != JsonSource::Kind::Negative)
    return src.invalid_type("i64");
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  if (s->kind == JsonScalar::Kind::Negative) return s->negative_value;
  if (s->unsigned_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return src.error("invalid value: " + describe_scalar(*s) + ", expected i64");
  return static_cast<int64_t>(s->unsigned_value);
}

Result<std::vector<std::string>> read_string_list(JsonSource& src) {
  return read_list<std::string>(src, read_string);
}

Result<std::string> read_name(JsonSource& src) {
  auto text = read_string(src);
  if (!text) return text;
  auto bytes = name_from_json(*text);
  if (!bytes) return fail(invalid_argument_text());
  return std::move(*bytes);
}

}  // namespace sk
