// Typed readers of one value, for record fields (core/json_record.h) and command arguments,
// with the exact error texts the page and the files rely on. They read from either source:
// JSON text (core/json_text_source.h) or a parsed value (core/json_value_source.h), which
// this header brings along for its callers. Pure functions over the source they are given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json_source.h"
#include "core/json_text_source.h"
#include "core/json_value_source.h"
#include "core/result.h"

namespace sk {

Result<std::string> read_string(JsonSource& src);
Result<bool> read_bool(JsonSource& src);
// An unsigned integer up to `max`; `expected` names the width ("u16", "u8", "u64").
Result<uint64_t> read_unsigned(JsonSource& src, uint64_t max, std::string_view expected);
Result<std::vector<std::string>> read_string_list(JsonSource& src);
// A name or a path of names in its interface form (core/name_bytes.h), as its bytes; a text
// that is no such form is refused with the system's "Invalid argument" text.
Result<std::string> read_name(JsonSource& src);

// The integer widths, each with its width's texts ("invalid type: …, expected u16",
// "invalid value: integer `70000`, expected u16").
Result<uint8_t> read_u8(JsonSource& src);
Result<uint16_t> read_u16(JsonSource& src);
Result<uint32_t> read_u32(JsonSource& src);
Result<uint64_t> read_u64(JsonSource& src);
Result<int64_t> read_i64(JsonSource& src);

// A value that may also be null, which reads as none.
template <class Reader>
auto read_nullable(JsonSource& src, Reader read)
    -> Result<std::optional<std::remove_cvref_t<decltype(*read(src))>>> {
  using T = std::remove_cvref_t<decltype(*read(src))>;
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Null) {
    if (auto s = src.read_scalar(); !s) return std::move(s).take_error();
    return std::optional<T>();
  }
  auto v = read(src);
  if (!v) return std::move(v).take_error();
  return std::optional<T>(std::move(*v));
}

// An array whose elements `read_one` reads, appended to `out` as they come, so a caller can
// still reach (and wipe) what was read before a failure.
template <class T, class Reader>
Status read_list_into(JsonSource& src, std::vector<T>& out, Reader read_one) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Array) return src.invalid_type("a sequence");
  if (auto st = src.begin_array(); !st) return st;
  for (;;) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) return {};
    auto one = read_one(src);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(*one));
  }
}

template <class T, class Reader>
Result<std::vector<T>> read_list(JsonSource& src, Reader read_one) {
  std::vector<T> out;
  if (auto st = read_list_into(src, out, read_one); !st) return std::move(st).take_error();
  return out;
}

// The reader a member's type has: strings, booleans, the integer widths, string lists, and
// any of these that may be null (std::optional).
template <class T>
Result<T> read_json_value(JsonSource& src) {
  if constexpr (std::is_same_v<T, std::string>) {
    return read_string(src);
  } else if constexpr (std::is_same_v<T, bool>) {
    return read_bool(src);
  } else if constexpr (std::is_same_v<T, uint8_t>) {
    return read_u8(src);
  } else if constexpr (std::is_same_v<T, uint16_t>) {
    return read_u16(src);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return read_u32(src);
  } else if constexpr (std::is_same_v<T, uint64_t>) {
    return read_u64(src);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return read_i64(src);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return read_string_list(src);
  } else {
    static_assert(std::is_same_v<T, std::optional<typename T::value_type>>,
                  "this member type has no reader of its own: give the field one");
    return read_nullable(src, read_json_value<typename T::value_type>);
  }
}

}  // namespace sk
