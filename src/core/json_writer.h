// JsonWriter builds JSON text with keys in the order they are given: compact (no white space
// between tokens) or pretty (two-space indent, "[]" for an empty array). Strings are escaped
// as our files and answers expect: \" \\ \b \t \n \f \r, other controls as \u00xx in lower
// case, everything else ("/" and non-ASCII included) as its UTF-8 bytes. Bytes that are not
// UTF-8 are written as readable_text reads them (core/name_bytes.h), so the text stays JSON.
// A single-threaded value; the caller keeps calls balanced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

class JsonWriter {
 public:
  explicit JsonWriter(bool pretty = false) : pretty_(pretty) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view k);

  JsonWriter& string(std::string_view s);
  JsonWriter& boolean(bool b);
  JsonWriter& number(uint64_t n);
  JsonWriter& number_signed(int64_t n);
  JsonWriter& null();
  // A value that is already compact JSON text (for example a nested record).
  JsonWriter& raw(std::string_view json);

  // Shorthands for one member.
  JsonWriter& member(std::string_view k, std::string_view s) { return key(k).string(s); }
  JsonWriter& member(std::string_view k, const char* s) { return key(k).string(s); }
  JsonWriter& member(std::string_view k, bool b) { return key(k).boolean(b); }
  JsonWriter& member(std::string_view k, uint64_t n) { return key(k).number(n); }
  JsonWriter& member(std::string_view k, const std::vector<std::string>& list);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char c);
  void close(char c);

  bool pretty_;
  std::string out_;
  std::vector<bool> has_items_;  // per open container: something was written into it
  bool after_key_ = false;
};

// Appends `s` as a JSON string (with quotes) to `out`.
void append_json_string(std::string& out, std::string_view s);

// `s` as a JSON string.
std::string json_string(std::string_view s);

}  // namespace sk
