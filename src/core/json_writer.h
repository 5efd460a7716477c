// JsonWriter builds JSON text with keys in the order they are given: compact (no white space
// between tokens) or pretty (two-space indent, "[]" for an empty array). Strings are escaped
// as our files and answers expect: \" \\ \b \t \n \f \r, other controls as \u00xx in lower
// case, everything else ("/" and non-ASCII included) as its UTF-8 bytes. Bytes that are not
// UTF-8 are written as readable_text reads them (core/name_bytes.h), so the text stays JSON.
// A single-threaded value; the caller keeps calls balanced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// A name or a path of names in its interface form (core/name_bytes.h).
void write_name(JsonWriter& out, const std::string& bytes);

// The writer a member's type has, the counterpart of read_json_value (core/json_reader.h):
// strings, booleans, the integer widths, string lists, and any of these that may be null.
template <class T>
void write_json_value(JsonWriter& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    out.string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.boolean(value);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    out.number_signed(value);
  } else if constexpr (std::is_unsigned_v<T>) {
    out.number(uint64_t{value});
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    out.begin_array();
    for (const auto& s : value) out.string(s);
    out.end_array();
  } else {
    static_assert(std::is_same_v<T, std::optional<typename T::value_type>>,
                  "this member type has no writer of its own: give the field one");
    if (value)
      write_json_value(out, *value);
    else
      out.null();
  }
}

// An array of `items`, each written by `write_one`.
template <class T, class Writer>
void write_list(JsonWriter& out, const std::vector<T>& items, Writer write_one) {
  out.begin_array();
  for (const T& item : items) write_one(out, item);
  out.end_array();
}

// The compact text `write` gives for `value`.
template <class T, class Writer>
std::string json_text(const T& value, Writer write) {
  JsonWriter out;
  write(out, value);
  return out.take();
}

}  // namespace sk
