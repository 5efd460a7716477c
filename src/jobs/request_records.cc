/*
 * Reads the delete and copy records of a request from JSON, each record either as an object with
 * keys or as an array by position. Both forms hand a field's index to the same field reader, so
 * the order of the key tables is also the order of the array form. The first error ends the
 * reading and is returned in place of any partly filled record or list.
 */
#include "jobs/request_records.h"

#include <array>
#include <string_view>

namespace sk {
namespace {

// Passes on the reader's error, or moves its value into the field and reports success.
template <class T>
Status assign(Result<T> r, T& field) {
  if (!r) return std::move(r).take_error();
  field = std::move(*r);
  return {};
}

// `index` is the position in kDeleteKeys; the default case is "forget", as both callers keep the
// index below 3.
Status read_delete_field(JsonSource& src, SyncDelete& d, size_t index) {
  switch (index) {
    case 0:
      return assign(read_string(src), d.rel);
    case 1:
      return assign(read_string(src), d.side);
    default:
      return assign(read_bool(src), d.forget);
  }
}

Status read_item_field(JsonSource& src, CopyItem& item, size_t index) {
  if (index == 0) return assign(read_string(src), item.rel);
  return assign(read_bool(src), item.isDir);
}

// Keys may come in any order. Unknown ones are ignored, while a repeated or missing one is an
// error.
template <class Rec, size_t N, class FieldReader>
Result<Rec> read_object_form(JsonSource& src, const std::array<std::string_view, N>& keys,
                             FieldReader read_field) {
  if (auto st = src.begin_object(); !st) return std::move(st).take_error();
  Rec rec;
  std::array<bool, N> seen{};
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) break;
    size_t index = 0;
    while (index < N && keys[index] != **key) ++index;
    // The unknown key's value has to be consumed, or the next read would start on it instead of on
    // a key.
    if (index == N) {
      if (auto st = src.skip_value(); !st) return std::move(st).take_error();
      continue;
    }
    if (seen[index]) return src.error("duplicate field `" + **key + "`");
    seen[index] = true;
    if (auto st = read_field(src, rec, index); !st) return std::move(st).take_error();
  }
  // Reports the first gap in table order: {"side":"local"} as a delete names "rel", not "forget".
  for (size_t i = 0; i < N; ++i) {
    if (!seen[i]) return src.error("missing field `" + std::string(keys[i]) + "`");
  }
  return rec;
}

template <class Rec, size_t N, class FieldReader>
Result<Rec> read_array_form(JsonSource& src, std::string_view name, FieldReader read_field) {
  if (auto st = src.begin_array(); !st) return std::move(st).take_error();
  Rec rec;
  for (size_t i = 0;; ++i) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) {
      // Here `i` is the number of elements read: a delete given as ["a.txt","local"] fails with
      // "invalid length 2, expected struct SyncDelete with 3 elements".
      if (i == N) return rec;
      return src.error("invalid length " + std::to_string(i) + ", expected struct " +
                       std::string(name) + " with " + std::to_string(N) + " elements");
    }
    // Stops a surplus element before the field reader sees it, whose last case would take it for
    // the last field and overwrite that.
    if (i == N) return src.too_many_elements();
    if (auto st = read_field(src, rec, i); !st) return std::move(st).take_error();
  }
}

// A record whose every key is required, in object or array form.
template <class Rec, size_t N, class FieldReader>
Result<Rec> read_required_record(JsonSource& src, const std::array<std::string_view, N>& keys,
                                 std::string_view name, FieldReader read_field) {
  // Peeking leaves the value in place, because the reader of either form opens the object or array
  // itself.
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Object) return read_object_form<Rec>(src, keys, read_field);
  if (*kind == JsonSource::Kind::Array) return read_array_form<Rec, N>(src, name, read_field);
  return src.invalid_type("struct " + std::string(name));
}

// `read_one` must consume exactly one element. One bad record fails the whole list.
template <class Rec, class ReadOne>
Result<std::vector<Rec>> read_list(JsonSource& src, ReadOne read_one) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Array) return src.invalid_type("a sequence");
  if (auto st = src.begin_array(); !st) return std::move(st).take_error();
  std::vector<Rec> out;
  for (;;) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) return out;
    auto rec = read_one(src);
    if (!rec) return std::move(rec).take_error();
    out.push_back(std::move(*rec));
  }
}

// The positions must match the indexes in read_delete_field and read_item_field.
constexpr std::array<std::string_view, 3> kDeleteKeys = {"rel", "side", "forget"};
constexpr std::array<std::string_view, 2> kItemKeys = {"rel", "isDir"};

}  // namespace

Result<SyncDelete> read_sync_delete(JsonSource& src) {
  return read_required_record<SyncDelete>(src, kDeleteKeys, "SyncDelete", read_delete_field);
}

Result<CopyItem> read_copy_item(JsonSource& src) {
  return read_required_record<CopyItem>(src, kItemKeys, "CopyItem", read_item_field);
}

Result<std::vector<SyncDelete>> read_sync_deletes(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  // null stands for no deletes and is consumed, so the source moves on past it.
  if (*kind == JsonSource::Kind::Null) {
    if (auto st = src.skip_value(); !st) return std::move(st).take_error();
    return std::vector<SyncDelete>();
  }
  return read_list<SyncDelete>(src, read_sync_delete);
}

// Unlike the deletes, null is refused here, with the invalid type error for "a sequence".
Result<std::vector<CopyItem>> read_copy_items(JsonSource& src) {
  return read_list<CopyItem>(src, read_copy_item);
}

}  // namespace sk
