// Records read from and written to JSON through one table of their fields: each field names
// its key, where its value goes (a member, in the form its type has, in a given form or as a
// nested record, or a setter of its own with its writer) and whether it is required. One
// reading routine gives every record the same texts: "missing field `k`", "duplicate field
// `k`", "invalid type: …, expected {record}" and, for the array form, "invalid length {n},
// expected {record} with {count} elements"; one writing routine gives every key in table
// order. Tables are built once and only read; reading and writing are single-threaded.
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
#include "core/json_writer.h"
#include "core/result.h"

namespace sk {

enum class JsonNeed { Optional, Required };

// How a value reads and writes where its type's own form is not the one (a name, a record
// read through its own entry points).
template <class T>
struct JsonForm {
  Result<T> (*read)(JsonSource&);
  void (*write)(JsonWriter&, const T&);
};

// A name or a path of names in its interface form (core/name_bytes.h).
inline constexpr JsonForm<std::string> kJsonName{read_name, write_name};

template <class Rec>
struct JsonRecord;

namespace json_record_detail {
// A record, a list of records or a record that may be null, as `table` reads and writes it.
template <class T, class Sub>
Result<T> read_nested(JsonSource& src, const JsonRecord<Sub>& table);
template <class T, class Sub>
void write_nested(JsonWriter& out, const T& value, const JsonRecord<Sub>& table);
}  // namespace json_record_detail

// One field of a record type Rec. An optional field that is absent keeps the value the
// record starts with.
template <class Rec>
struct JsonField {
  std::string_view key;
  std::function<Status(JsonSource&, Rec&)> read;       // consumes the value into the record
  std::function<void(JsonWriter&, const Rec&)> write;  // writes the value (not the key)
  bool required = false;

  // A member in the form its type has.
  template <class T>
  JsonField(std::string_view key, T Rec::*member, JsonNeed need = JsonNeed::Optional)
      : JsonField(key, member, JsonForm<T>{read_json_value<T>, write_json_value<T>}, need) {}

  // A member in `form`.
  template <class T>
  JsonField(std::string_view key, T Rec::*member, std::type_identity_t<JsonForm<T>> form,
            JsonNeed need = JsonNeed::Optional)
      : key(key),
        read([member, form](JsonSource& src, Rec& rec) -> Status {
          auto v = form.read(src);
          if (!v) return std::move(v).take_error();
          rec.*member = std::move(*v);
          return {};
        }),
        write([member, form](JsonWriter& out, const Rec& rec) { form.write(out, rec.*member); }),
        required(need == JsonNeed::Required) {}

  // A member holding a record of the type `table` describes, a list of them or one that may
  // be null. The table must outlive this field (tables are function-local statics).
  template <class T, class Sub>
  JsonField(std::string_view key, T Rec::*member, const JsonRecord<Sub>& table,
            JsonNeed need = JsonNeed::Optional)
      : key(key),
        read([member, &table](JsonSource& src, Rec& rec) -> Status {
          auto v = json_record_detail::read_nested<T>(src, table);
          if (!v) return std::move(v).take_error();
          rec.*member = std::move(*v);
          return {};
        }),
        write([member, &table](JsonWriter& out, const Rec& rec) {
          json_record_detail::write_nested(out, rec.*member, table);
        }),
        required(need == JsonNeed::Required) {}

  // A setter that reads the value into the record itself, and the writer of that value.
  template <std::invocable<JsonSource&, Rec&> Setter,
            std::invocable<JsonWriter&, const Rec&> Writer>
  JsonField(std::string_view key, Setter setter, Writer writer, JsonNeed need = JsonNeed::Optional)
      : key(key),
        read(std::move(setter)),
        write(std::move(writer)),
        required(need == JsonNeed::Required) {}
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

// Writes one record as an object with every field's key, in table order (compact or pretty
// as `out` is).
template <class Rec>
void write_record(JsonWriter& out, const JsonRecord<Rec>& table, const Rec& rec) {
  out.begin_object();
  for (const JsonField<Rec>& field : table.fields) {
    out.key(field.key);
    field.write(out, rec);
  }
  out.end_object();
}

// Writes an array of records.
template <class Rec>
void write_records(JsonWriter& out, const JsonRecord<Rec>& table, const std::vector<Rec>& recs) {
  out.begin_array();
  for (const Rec& rec : recs) write_record(out, table, rec);
  out.end_array();
}

// The text of one record: compact, or pretty with two-space indent.
template <class Rec>
std::string record_text(const JsonRecord<Rec>& table, const Rec& rec, bool pretty = false) {
  JsonWriter out(pretty);
  write_record(out, table, rec);
  return out.take();
}

template <class T, class Sub>
Result<T> json_record_detail::read_nested(JsonSource& src, const JsonRecord<Sub>& table) {
  auto one = [&table](JsonSource& s) { return read_record(s, table); };
  if constexpr (std::is_same_v<T, Sub>) {
    return one(src);
  } else if constexpr (std::is_same_v<T, std::vector<Sub>>) {
    return read_list<Sub>(src, one);
  } else {
    static_assert(std::is_same_v<T, std::optional<Sub>>, "a record, a list or a nullable one");
    return read_nullable(src, one);
  }
}

template <class T, class Sub>
void json_record_detail::write_nested(JsonWriter& out, const T& value,
                                      const JsonRecord<Sub>& table) {
  if constexpr (std::is_same_v<T, Sub>) {
    write_record(out, table, value);
  } else if constexpr (std::is_same_v<T, std::vector<Sub>>) {
    write_records(out, table, value);
  } else {
    static_assert(std::is_same_v<T, std::optional<Sub>>, "a record, a list or a nullable one");
    if (value)
      write_record(out, table, *value);
    else
      out.null();
  }
}

}  // namespace sk
