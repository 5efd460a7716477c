#include "core/json_writer.h"

#include "core/hex.h"
#include "core/name_bytes.h"
#include "core/unicode.h"

namespace sk {

void append_json_string(std::string& out, std::string_view s) {
  // JSON text is Unicode: bytes that are not UTF-8 are written as they read (names that must
  // go back exactly are given in their interface form, core/name_bytes.h, before this).
  std::string readable;
  if (!is_valid_utf8(s)) s = readable = readable_text(s);
  out += '"';
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          append_hex_byte(out, c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

void write_name(JsonWriter& out, const std::string& bytes) {
  out.string(name_to_json(bytes));
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A top-level value has no container, so it gets neither comma nor indent.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  if (pretty_) {
    out_ += '\n';
    // The stack size is the nesting depth: an item two containers deep gets four spaces.
    out_.append(has_items_.size() * 2, ' ');
  }
}

void JsonWriter::open(char c) {
  // Must run before the push, so that the comma and the flag belong to the parent container.
  before_value();
  out_ += c;
  has_items_.push_back(false);
}

void JsonWriter::close(char c) {
  bool had = has_items_.back();
  // Popped before indenting, so the bracket lines up with the parent's items; needs an open
  // container.
  has_items_.pop_back();
  if (pretty_ && had) {
    out_ += '\n';
    out_.append(has_items_.size() * 2, ' ');
  }
  out_ += c;
}

JsonWriter& JsonWriter::begin_object() {
  open('{');
  return *this;
}
JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}
JsonWriter& JsonWriter::begin_array() {
  open('[');
  return *this;
}
JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
  before_value();
  append_json_string(out_, k);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
  return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::number(uint64_t n) {
  before_value();
  out_ += std::to_string(n);
  return *this;
}

JsonWriter& JsonWriter::number_signed(int64_t n) {
  before_value();
  out_ += std::to_string(n);
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::member(std::string_view k, const std::vector<std::string>& list) {
  // Each string passes through before_value() as an array item, and an empty list still writes
  // "[]".
  key(k).begin_array();
  for (const auto& s : list) string(s);
  return end_array();
}

}  // namespace sk
