#include "core/json_text_source.h"

#include <charconv>

#include "core/hex.h"
#include "core/unicode.h"

namespace sk {
namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

JsonTextSource::JsonTextSource(std::string_view text) : text_(text) {}

void JsonTextSource::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

Error JsonTextSource::error_at(std::string message, size_t index) {
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < index && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return Error{message + " at line " + std::to_string(line) + " column " +
               std::to_string(index - line_start)};
}

Error JsonTextSource::peek_error(std::string message) {
  return error_at(std::move(message), std::min(text_.size(), pos_ + 1));
}

Error JsonTextSource::error(std::string message) { return error_at(std::move(message), pos_); }

Status JsonTextSource::check_depth() {
  if (frames_.size() + 1 >= static_cast<size_t>(kJsonDepthLimit))
    return peek_error("recursion limit exceeded");
  return {};
}

Result<JsonSource::Kind> JsonTextSource::peek() {
  skip_ws();
  if (after_key_) {
    if (pos_ >= text_.size()) return peek_error("EOF while parsing an object");
    if (text_[pos_] != ':') return peek_error("expected `:`");
    ++pos_;
    skip_ws();
    after_key_ = false;
  }
  if (pos_ >= text_.size()) return peek_error("EOF while parsing a value");
  char c = text_[pos_];
  switch (c) {
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default: break;
  }
  if (c != '-' && !is_digit(c)) return peek_error("expected value");
  // Classify the number without consuming it.
  size_t i = pos_;
  bool neg = text_[i] == '-';
  if (neg) ++i;
  bool is_float = false;
  size_t digits_start = i;
  while (i < text_.size() && is_digit(text_[i])) ++i;
  if (i < text_.size() && (text_[i] == '.' || text_[i] == 'e' || text_[i] == 'E')) is_float = true;
  std::string_view digits = text_.substr(digits_start, i - digits_start);
  if (is_float) return Kind::Float;
  if (!neg) {
    uint64_t u;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), u);
    return r.ec == std::errc() ? Kind::Unsigned : Kind::Float;
  }
  uint64_t mag;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), mag);
  if (r.ec != std::errc() || mag == 0 || mag > (uint64_t{1} << 63)) return Kind::Float;
  return Kind::Negative;
}

Status JsonTextSource::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= text_.size()) return error_at("EOF while parsing a value", text_.size());
    if (text_[pos_] != expected) return error_at("expected ident", pos_ + 1);
    ++pos_;
  }
  return {};
}

Result<std::string> JsonTextSource::parse_string() {
  ++pos_;  // opening quote
  std::string out;
  for (;;) {
    if (pos_ >= text_.size()) return error_at("EOF while parsing a string", text_.size());
    auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      break;
    }
    if (c < 0x20) {
      return error_at("control character (\\u0000-\\u001F) found while parsing a string",
                      pos_ + 1);
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= text_.size()) return error_at("EOF while parsing a string", text_.size());
    char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; continue;
      case '\\': out += '\\'; continue;
      case '/': out += '/'; continue;
      case 'b': out += '\b'; continue;
      case 'f': out += '\f'; continue;
      case 'n': out += '\n'; continue;
      case 'r': out += '\r'; continue;
      case 't': out += '\t'; continue;
      case 'u': break;
      default: return error_at("invalid escape", pos_);
    }
    auto hex4 = [this]() -> Result<uint32_t> {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) {
        if (pos_ >= text_.size()) return error_at("EOF while parsing a string", text_.size());
        int h = hex_digit_value(text_[pos_++]);
        if (h < 0) return error_at("invalid escape", pos_);
        v = v * 16 + static_cast<uint32_t>(h);
      }
      return v;
    };
    auto first = hex4();
    if (!first) return std::move(first).take_error();
    uint32_t cp = *first;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return error_at("lone leading surrogate in hex escape", pos_);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
        return error_at("unexpected end of hex escape", std::min(text_.size(), pos_ + 1));
      pos_ += 2;
      auto second = hex4();
      if (!second) return std::move(second).take_error();
      if (*second < 0xDC00 || *second > 0xDFFF) return error_at("invalid unicode code point", pos_);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    }
    append_utf8(out, cp);
  }
  if (!is_valid_utf8(out)) return error_at("invalid unicode code point", pos_);
  return out;
}

Result<JsonScalar> JsonTextSource::parse_number() {
  size_t start = pos_;
  bool neg = text_[pos_] == '-';
  if (neg) ++pos_;
  if (pos_ >= text_.size()) return error_at("EOF while parsing a value", text_.size());
  if (!is_digit(text_[pos_])) return error_at("invalid number", pos_ + 1);
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return error_at("invalid number", pos_ + 1);
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  bool is_float = false;
  bool negative_exponent = false;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= text_.size()) return error_at("EOF while parsing a value", text_.size());
    if (!is_digit(text_[pos_])) return error_at("invalid number", pos_ + 1);
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      negative_exponent = text_[pos_] == '-';
      ++pos_;
    }
    if (pos_ >= text_.size()) return error_at("EOF while parsing a value", text_.size());
    if (!is_digit(text_[pos_])) return error_at("invalid number", pos_ + 1);
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  std::string_view token = text_.substr(start, pos_ - start);
  JsonScalar s;
  if (!is_float) {
    std::string_view digits = neg ? token.substr(1) : token;
    uint64_t mag = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), mag);
    bool fits = r.ec == std::errc();
    if (!neg && fits) {
      s.kind = JsonScalar::Kind::Unsigned;
      s.unsigned_value = mag;
      return s;
    }
    if (neg && fits && mag != 0 && mag <= (uint64_t{1} << 63)) {
      s.kind = JsonScalar::Kind::Negative;
      s.negative_value = static_cast<int64_t>(0 - mag);
      return s;
    }
  }
  s.kind = JsonScalar::Kind::Float;
  auto r = std::from_chars(token.data(), token.data() + token.size(), s.float_value);
  if (r.ec == std::errc::result_out_of_range) {
    if (!negative_exponent) return error_at("number out of range", pos_);
    s.float_value = neg ? -0.0 : 0.0;  // underflow reads as zero
  }
  return s;
}

Result<JsonScalar> JsonTextSource::read_scalar() {
  auto kind = peek();
  if (!kind) return std::move(kind).take_error();
  JsonScalar s;
  switch (*kind) {
    case Kind::Null: {
      ++pos_;
      if (auto st = parse_ident("ull"); !st) return std::move(st).take_error();
      return s;
    }
    case Kind::Bool: {
      s.kind = JsonScalar::Kind::Bool;
      s.boolean = text_[pos_] == 't';
      ++pos_;
      if (auto st = parse_ident(s.boolean ? "rue" : "alse"); !st) return std::move(st).take_error();
      return s;
    }
    case Kind::String: {
      auto str = parse_string();
      if (!str) return std::move(str).take_error();
      s.kind = JsonScalar::Kind::String;
      s.text = std::move(*str);
      return s;
    }
    case Kind::Array:
    case Kind::Object: return peek_error("expected value");
    default: return parse_number();
  }
}

Status JsonTextSource::begin_array() {
  auto kind = peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != Kind::Array) return peek_error("expected value");
  if (auto st = check_depth(); !st) return st;
  ++pos_;
  frames_.push_back({false, true});
  return {};
}

Status JsonTextSource::begin_object() {
  auto kind = peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != Kind::Object) return peek_error("expected value");
  if (auto st = check_depth(); !st) return st;
  ++pos_;
  frames_.push_back({true, true});
  return {};
}

Result<bool> JsonTextSource::next_element() {
  skip_ws();
  if (pos_ >= text_.size()) return peek_error("EOF while parsing a list");
  Frame& f = frames_.back();
  if (text_[pos_] == ']') {
    ++pos_;
    frames_.pop_back();
    return false;
  }
  if (f.first) {
    f.first = false;
    return true;
  }
  if (text_[pos_] != ',') return peek_error("expected `,` or `]`");
  ++pos_;
  skip_ws();
  if (pos_ < text_.size() && text_[pos_] == ']') return peek_error("trailing comma");
  return true;
}

Result<std::optional<std::string>> JsonTextSource::next_key() {
  skip_ws();
  if (pos_ >= text_.size()) return peek_error("EOF while parsing an object");
  Frame& f = frames_.back();
  if (text_[pos_] == '}') {
    ++pos_;
    frames_.pop_back();
    return std::optional<std::string>();
  }
  if (!f.first) {
    if (text_[pos_] != ',') return peek_error("expected `,` or `}`");
    ++pos_;
    skip_ws();
    if (pos_ < text_.size() && text_[pos_] == '}') return peek_error("trailing comma");
  }
  f.first = false;
  if (pos_ >= text_.size()) return peek_error("EOF while parsing a value");
  if (text_[pos_] != '"') return peek_error("key must be a string");
  auto key = parse_string();
  if (!key) return std::move(key).take_error();
  after_key_ = true;
  return std::optional<std::string>(std::move(*key));
}

Status JsonTextSource::skip_value() {
  auto kind = peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == Kind::Array) {
    if (auto st = begin_array(); !st) return st;
    for (;;) {
      auto more = next_element();
      if (!more) return std::move(more).take_error();
      if (!*more) return {};
      if (auto st = skip_value(); !st) return st;
    }
  }
  if (*kind == Kind::Object) {
    if (auto st = begin_object(); !st) return st;
    for (;;) {
      auto key = next_key();
      if (!key) return std::move(key).take_error();
      if (!*key) return {};
      if (auto st = skip_value(); !st) return st;
    }
  }
  auto s = read_scalar();
  if (!s) return std::move(s).take_error();
  return {};
}

Error JsonTextSource::invalid_type(std::string_view expected) {
  auto kind = peek();
  if (!kind) return std::move(kind).take_error();
  std::string found;
  if (*kind == Kind::Array) {
    found = "sequence";
  } else if (*kind == Kind::Object) {
    found = "map";
  } else {
    auto s = read_scalar();
    if (!s) return std::move(s).take_error();
    found = describe_scalar(*s);
  }
  return error("invalid type: " + found + ", expected " + std::string(expected));
}

Error JsonTextSource::too_many_elements() {
  skip_ws();
  if (pos_ < text_.size() && text_[pos_] == ',') {
    ++pos_;
    skip_ws();
  }
  return peek_error("trailing characters");
}

Status JsonTextSource::finish() {
  skip_ws();
  if (pos_ < text_.size()) return peek_error("trailing characters");
  return {};
}

namespace {

Result<nlohmann::json> build_value(JsonTextSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Array) {
    if (auto st = src.begin_array(); !st) return std::move(st).take_error();
    nlohmann::json arr = nlohmann::json::array();
    for (;;) {
      auto more = src.next_element();
      if (!more) return std::move(more).take_error();
      if (!*more) return arr;
      auto v = build_value(src);
      if (!v) return v;
      arr.push_back(std::move(*v));
    }
  }
  if (*kind == JsonSource::Kind::Object) {
    if (auto st = src.begin_object(); !st) return std::move(st).take_error();
    nlohmann::json obj = nlohmann::json::object();
    for (;;) {
      auto key = src.next_key();
      if (!key) return std::move(key).take_error();
      if (!*key) return obj;
      auto v = build_value(src);
      if (!v) return v;
      obj[**key] = std::move(*v);  // a repeated key keeps its last value
    }
  }
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  switch (s->kind) {
    case JsonScalar::Kind::Null: return nlohmann::json(nullptr);
    case JsonScalar::Kind::Bool: return nlohmann::json(s->boolean);
    case JsonScalar::Kind::Unsigned: return nlohmann::json(s->unsigned_value);
    case JsonScalar::Kind::Negative: return nlohmann::json(s->negative_value);
    case JsonScalar::Kind::Float: return nlohmann::json(s->float_value);
    case JsonScalar::Kind::String: return nlohmann::json(std::move(s->text));
  }
  return nlohmann::json(nullptr);
}

}  // namespace

Result<nlohmann::json> parse_json(std::string_view text) {
  JsonTextSource src(text);
  auto v = build_value(src);
  if (!v) return v;
  if (auto st = src.finish(); !st) return std::move(st).take_error();
  return v;
}

}  // namespace sk
