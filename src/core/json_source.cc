#include "core/json_source.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace sk {
namespace {

// The text between double quotes with backslash escapes, as the error texts show strings.
std::string quote_for_message(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string format_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string out(buf, r.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string describe_scalar(const JsonScalar& s) {
  switch (s.kind) {
    case JsonScalar::Kind::Null: return "null";
    case JsonScalar::Kind::Bool: return std::string("boolean `") + (s.boolean ? "true" : "false") + "`";
    case JsonScalar::Kind::Unsigned: return "integer `" + std::to_string(s.unsigned_value) + "`";
    case JsonScalar::Kind::Negative: return "integer `" + std::to_string(s.negative_value) + "`";
    case JsonScalar::Kind::Float: return "floating point `" + format_float(s.float_value) + "`";
    case JsonScalar::Kind::String: return "string " + quote_for_message(s.text);
  }
  return "null";
}

}  // namespace sk
