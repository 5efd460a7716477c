// JsonTextSource: a JsonSource (core/json_source.h) over JSON text, which sees keys given
// twice, "-0" and "21.0" as floating point, and the line and column of a failure; and
// parse_json, which builds a parsed value from text through it. Single-threaded; the text
// must outlive the source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_source.h"
#include "core/result.h"

namespace sk {

// Call finish() after the top value to refuse trailing text.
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
  Result<std::string> parse_string();     // at the opening quote
  Result<JsonScalar> parse_number();
  Status parse_ident(std::string_view rest);
  Status check_depth();

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<Frame> frames_;
  bool after_key_ = false;  // a key was read; its value comes next
};

// Parses JSON text into a value. Numbers follow the classification of the readers: "-0",
// fractions, exponents and integers beyond 64 bits become floating point. Errors read
// "{message} at line {l} column {c}".
Result<nlohmann::json> parse_json(std::string_view text);

}  // namespace sk
