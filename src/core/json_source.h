// JsonSource: one pull interface over JSON input, which the typed readers (core/json_reader.h)
// and the record tables (core/json_record.h) are written against once. Two sources implement
// it: JSON text (core/json_text_source.h) and a parsed value (core/json_value_source.h).
// Sources are single-threaded values; a source must not outlive the text or value it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace sk {

// Nesting deeper than this is refused.
inline constexpr int kJsonDepthLimit = 128;

// A scalar as read: its kind and the one field that kind fills.
struct JsonScalar {
  enum class Kind { Null, Bool, Unsigned, Negative, Float, String };
  Kind kind = Kind::Null;
  bool boolean = false;
  uint64_t unsigned_value = 0;
  int64_t negative_value = 0;
  double float_value = 0;
  std::string text;
};

class JsonSource {
 public:
  enum class Kind { Null, Bool, Unsigned, Negative, Float, String, Array, Object };

  virtual ~JsonSource() = default;

  // The kind of the next value, without consuming it; fails on a syntax error.
  virtual Result<Kind> peek() = 0;
  // Consumes a scalar value (not an array or object).
  virtual Result<JsonScalar> read_scalar() = 0;
  // Consumes "[" / "{".
  virtual Status begin_array() = 0;
  virtual Status begin_object() = 0;
  // Inside an array: true when another element follows; false when the array ended (consumed).
  virtual Result<bool> next_element() = 0;
  // Inside an object: the next key, or none when the object ended (consumed).
  virtual Result<std::optional<std::string>> next_key() = 0;
  // Consumes one whole value of any kind.
  virtual Status skip_value() = 0;

  // The error "invalid type: {found}, expected {expected}" for the next value; a scalar is
  // consumed first so the position is the one after it.
  virtual Error invalid_type(std::string_view expected) = 0;
  // Wraps a message with the current position (text sources only).
  virtual Error error(std::string message) = 0;
  // The error for an array record with more elements than fields: "trailing characters"
  // with position for text, "invalid length {n}, expected fewer elements in array" for values.
  virtual Error too_many_elements() = 0;
  // True for text sources, where a key can repeat.
  virtual bool keys_can_repeat() const = 0;
};

// The description of a found scalar in a type or value error: "null", "boolean `true`",
// "integer `5`", "floating point `21.0`", "string \"x\"".
std::string describe_scalar(const JsonScalar& s);

// A floating-point number as the error texts show it: shortest round-trip digits, never an
// exponent, whole values keeping ".0".
std::string format_float(double d);

}  // namespace sk
