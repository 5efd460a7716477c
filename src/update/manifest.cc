#include "update/manifest.h"

#include "core/json_reader.h"

namespace sk {
namespace {

constexpr const char* kFields[] = {"version", "url"};

Status read_field(JsonSource& src, Manifest& m, int index) {
  auto text = read_string(src);
  if (!text) return std::move(text).take_error();
  (index == 0 ? m.version : m.url) = std::move(*text);
  return {};
}

Result<Manifest> read_object(JsonSource& src) {
  if (auto st = src.begin_object(); !st) return std::move(st).take_error();
  Manifest m;
  bool seen[2] = {false, false};
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) break;
    int index = **key == kFields[0] ? 0 : **key == kFields[1] ? 1 : -1;
    if (index < 0) {
      if (auto st = src.skip_value(); !st) return std::move(st).take_error();
      continue;
    }
    if (seen[index]) return src.error("duplicate field `" + **key + "`");
    seen[index] = true;
    if (auto st = read_field(src, m, index); !st) return std::move(st).take_error();
  }
  for (int i = 0; i < 2; ++i)
    if (!seen[i]) return src.error(std::string("missing field `") + kFields[i] + "`");
  return m;
}

Result<Manifest> read_array(JsonSource& src) {
  if (auto st = src.begin_array(); !st) return std::move(st).take_error();
  Manifest m;
  for (int i = 0;; ++i) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) {
      if (i == 2) return m;
      return src.error("invalid length " + std::to_string(i) +
                       ", expected struct Manifest with 2 elements");
    }
    if (i == 2) return src.too_many_elements();
    if (auto st = read_field(src, m, i); !st) return std::move(st).take_error();
  }
}

Result<Manifest> read_value(JsonTextSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Object) return read_object(src);
  if (*kind == JsonSource::Kind::Array) return read_array(src);
  return src.invalid_type("struct Manifest");
}

}  // namespace

Result<Manifest> read_manifest(std::string_view body) {
  JsonTextSource src(body);
  auto m = read_value(src);
  if (m) {
    if (auto st = src.finish(); !st) m = std::move(st).take_error();
  }
  if (!m) return fail("Failed to read JSON: " + m.error());
  return m;
}

}  // namespace sk
