// Typed JSON reading with the exact error texts the page and the files rely on.
//
// JsonSource is one pull interface over two inputs: JSON text (JsonTextSource, which sees
// keys given twice, "-0" and "21.0" as floating point, and the line and column of a failure)
// and an already parsed value (JsonValueSource, whose object keys come in byte order).
// Record readers (Site, Login, ...) are written once against JsonSource, as field tables
// (core/json_record.h).
// Sources are single-threaded values; a source must not outlive the text or value it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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

// A JsonSource over JSON text. Call finish() after the top value to refuse trailing text.
class JsonTextSource : public JsonSource {
 public:
  explicit JsonTextSource(std::string_view text);
  JsonTextSource(const JsonTextSource&) = delete;
  JsonTextSource& operator=(const JsonTextSource&) = delete;

  Result<Kind> peek() override;
  Result<JsonScalar> read_scalar() override;
  Status begin_array() override;
  Status begin_object() override;
  Result<bool> next_element() override;
  Result<std::optional<std::string>> next_key() override;
  Status skip_value() override;
  Error invalid_type(std::string_view expected) override;
  Error error(std::string message) override;
  Error too_many_elements() override;
  bool keys_can_repeat() const override { return true; }

  // Succeeds when only JSON white space follows.
  Status finish();

 private:
  struct Frame {
    bool object;
    bool first;
  };
  void skip_ws();
  Error error_at(std::string message, size_t index);
  Error peek_error(std::string message);  // position includes the next byte
  Result<std::string> parse_string();  // at the opening quote
  Result<JsonScalar> parse_number();
  Status parse_ident(std::string_view rest);
  Status check_depth();

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<Frame> frames_;
  bool after_key_ = false;  // a key was read; its value comes next
};

// A JsonSource over a parsed value; the value must outlive the source.
class JsonValueSource : public JsonSource {
 public:
  explicit JsonValueSource(const nlohmann::json& value);
  JsonValueSource(const JsonValueSource&) = delete;
  JsonValueSource& operator=(const JsonValueSource&) = delete;

  Result<Kind> peek() override;
  Result<JsonScalar> read_scalar() override;
  Status begin_array() override;
  Status begin_object() override;
  Result<bool> next_element() override;
  Result<std::optional<std::string>> next_key() override;
  Status skip_value() override;
  Error invalid_type(std::string_view expected) override;
  Error error(std::string message) override { return Error{std::move(message)}; }
  Error too_many_elements() override;
  bool keys_can_repeat() const override { return false; }

 private:
  struct Frame {
    const nlohmann::json* container;
    nlohmann::json::const_iterator it;
  };
  const nlohmann::json* next_value_;  // the value the next read consumes; null when none
  std::vector<Frame> frames_;
};

// Parses JSON text into a value. Numbers follow the classification of the readers: "-0",
// fractions, exponents and integers beyond 64 bits become floating point. Errors read
// "{message} at line {l} column {c}".
Result<nlohmann::json> parse_json(std::string_view text);

// The description of a found value in a type or value error: "null", "boolean `true`",
// "integer `5`", "floating point `21.0`", "string \"x\"", "sequence", "map".
std::string describe_scalar(const JsonScalar& s);
std::string describe_value(const nlohmann::json& v);

// A floating-point number as the error texts show it: shortest round-trip digits, never an
// exponent, whole values keeping ".0".
std::string format_float(double d);

// Typed readers of one value, for record fields and command arguments.
Result<std::string> read_string(JsonSource& src);
Result<bool> read_bool(JsonSource& src);
// An unsigned integer up to `max`; `expected` names the width ("u16", "u8", "u64").
Result<uint64_t> read_unsigned(JsonSource& src, uint64_t max, std::string_view expected);
Result<std::vector<std::string>> read_string_list(JsonSource& src);
// A name or a path of names in its interface form (core/name_bytes.h), as its bytes; a text
// that is no such form is refused with the system's "Invalid argument" text.
Result<std::string> read_name(JsonSource& src);
Result<std::vector<std::string>> read_name_list(JsonSource& src);

}  // namespace sk
