// Records read from JSON through a table of their fields: each field names its key, where
// its value goes (a member, read by the reader its type has or by a given one, or a setter
// of its own) and whether it is required. One reading routine gives every record the same
// texts: "missing field `k`", "duplicate field `k`", "invalid type: …, expected {record}" and,
// for the array form, "invalid length {n}, expected {record} with {count} elements".
// Tables are built once and only read; reading is single-threaded over one source.
#pragma once

#include <cassert>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json_reader.h"
#include "core/result.h"

namespace sk {

enum class JsonNeed { Optional, Required };

// One field of a record type Rec. An optional field that is absent keeps the value the
// record starts with.
template <class Rec>
struct JsonField {
  std::string_view key;
  std::function<Status(JsonSource&, Rec&)> read;  // consumes the value into the record
  bool required = false;

  // A member read by the reader its type has.
  template <class T>
  JsonField(std::string_view key, T Rec::*member, JsonNeed need = JsonNeed::Optional)
      : key(key),
        read([member](JsonSource& src, Rec& rec) -> Status {
          auto v = read_json_value<T>(src);
          if (!v) return std::move(v).take_error();
          rec.*member = std::move(*v);
          return {};
        }),
        required(need == JsonNeed::Required) {}

  // A member read by `reader`, whose result is assigned to it.
  template <class T, std::invocable<JsonSource&> Reader>
  JsonField(std::string_view key, T Rec::*member, Reader reader, JsonNeed need = JsonNeed::Optional)
      : key(key),
        read([member, reader](JsonSource& src, Rec& rec) -> Status {
          auto v = reader(src);
          if (!v) return std::move(v).take_error();
          rec.*member = std::move(*v);
          return {};
        }),
        required(need == JsonNeed::Required) {}

  // A setter that reads the value into the record itself.
  template <std::invocable<JsonSource&, Rec&> Setter>
  JsonField(std::string_view key, Setter setter, JsonNeed need = JsonNeed::Optional)
      : key(key), read(std::move(setter)), required(need == JsonNeed::Required) {}
};

// How a record reads apart from its fields.
struct JsonRecordRules {
  // The record in "invalid type: …, expected {expected}" and in the array form's length text:
  // "struct Site", or "a map" for a plain object.
  std::string_view expected;
  // Also accepted as an array of the values in field order; fewer values leave the rest
  // absent, more are refused.
  bool array_form = false;
  // When set, the text of a missing required field, without a position; otherwise
  // "missing field `{key}`" at the end of the object.
  std::string_view missing_text;
  // Refuses a repeated key that is not a field too (known fields always are).
  bool refuse_repeated_unknown_keys = false;

  // A record read only from an object.
  static JsonRecordRules object(std::string_view expected) {
    JsonRecordRules r;
    r.expected = expected;
    return r;
  }
  // A record read from an object by key or from an array by position.
  static JsonRecordRules object_or_array(std::string_view expected) {
    JsonRecordRules r = object(expected);
    r.array_form = true;
    return r;
  }
  JsonRecordRules with_missing_text(std::string_view text) const {
    JsonRecordRules r = *this;
    r.missing_text = text;
    return r;
  }
  JsonRecordRules refusing_repeated_unknown_keys() const {
    JsonRecordRules r = *this;
    r.refuse_repeated_unknown_keys = true;
    return r;
  }
};

template <class Rec>
struct JsonRecord {
  JsonRecordRules rules;
  std::vector<JsonField<Rec>> fields;  // at most 64
};

// The texts of the reading routine, shared by all record types.
Error missing_field_error(JsonSource& src, const JsonRecordRules& rules, std::string_view key);
Error short_array_error(JsonSource& src, const JsonRecordRules& rules, size_t read, size_t fields);
Error duplicate_field_error(JsonSource& src, std::string_view key);

namespace json_record_detail {

template <class Rec>
Status check_required(JsonSource& src, const JsonRecord<Rec>& table, uint64_t seen) {
  for (size_t i = 0; i < table.fields.size(); ++i) {
    if (table.fields[i].required && !(seen & (uint64_t{1} << i)))
      return missing_field_error(src, table.rules, table.fields[i].key);
  }
  return {};
}

template <class Rec>
Status read_object_form(JsonSource& src, const JsonRecord<Rec>& table, Rec& rec) {
  assert(table.fields.size() <= 64);
  if (auto st = src.begin_object(); !st) return st;
  uint64_t seen = 0;
  std::set<std::string> unknown_seen;  // stays empty unless the rules ask for it
  const size_t count = table.fields.size();
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) return check_required(src, table, seen);
    size_t i = 0;
    while (i < count && table.fields[i].key != **key) ++i;
    if (i == count) {
      if (table.rules.refuse_repeated_unknown_keys && !unknown_seen.insert(**key).second)
        return duplicate_field_error(src, **key);
      if (auto st = src.skip_value(); !st) return st;
      continue;
    }
    const uint64_t bit = uint64_t{1} << i;
    if (seen & bit) return duplicate_field_error(src, **key);
    seen |= bit;
    if (auto st = table.fields[i].read(src, rec); !st) return st;
  }
}

template <class Rec>
Status read_array_form(JsonSource& src, const JsonRecord<Rec>& table, Rec& rec) {
  if (auto st = src.begin_array(); !st) return st;
  const size_t count = table.fields.size();
  for (size_t i = 0;; ++i) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) {
      for (size_t k = i; k < count; ++k)
        if (table.fields[k].required) return short_array_error(src, table.rules, i, count);
      return {};
    }
    if (i == count) return src.too_many_elements();
    if (auto st = table.fields[i].read(src, rec); !st) return st;
  }
}

}  // namespace json_record_detail

// Reads one record into `rec`, which holds what was read so far when this fails.
template <class Rec>
Status read_record_into(JsonSource& src, const JsonRecord<Rec>& table, Rec& rec) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Object)
    return json_record_detail::read_object_form(src, table, rec);
  if (*kind == JsonSource::Kind::Array && table.rules.array_form)
    return json_record_detail::read_array_form(src, table, rec);
  return src.invalid_type(table.rules.expected);
}

// Reads one record, starting from a default-constructed one.
template <class Rec>
Result<Rec> read_record(JsonSource& src, const JsonRecord<Rec>& table) {
  Rec rec{};
  if (auto st = read_record_into(src, table, rec); !st) return std::move(st).take_error();
  return rec;
}

}  // namespace sk
