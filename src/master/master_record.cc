#include "master/master_record.h"

#include <array>
#include <cstdint>

#include "core/debug_log.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "master/phc_string.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

// Reads one object whose fields are named by `keys`, marking in `seen` which came; a key
// given twice fails. `read_field(index)` reads the value of a known key; others are skipped.
template <size_t N, class FieldReader>
Status read_object(JsonSource& src, const std::array<std::string_view, N>& keys,
                   std::array<bool, N>& seen, FieldReader read_field) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Object) return src.invalid_type("a map");
  if (auto st = src.begin_object(); !st) return std::move(st).take_error();
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) return {};
    size_t i = 0;
    while (i < N && keys[i] != **key) ++i;
    if (i == N) {
      if (auto st = src.skip_value(); !st) return std::move(st).take_error();
      continue;
    }
    if (seen[i]) return src.error("duplicate field `" + **key + "`");
    seen[i] = true;
    if (auto st = read_field(i); !st) return st;
  }
}

Status take_string(JsonSource& src, std::string& field) {
  auto s = read_string(src);
  if (!s) return std::move(s).take_error();
  field = std::move(*s);
  return {};
}

Status take_expires(JsonSource& src, int64_t& field) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Unsigned && *kind != JsonSource::Kind::Negative)
    return src.invalid_type("i64");
  auto s = src.read_scalar();
  if (!s) return std::move(s).take_error();
  if (s->kind == JsonScalar::Kind::Negative) {
    field = s->negative_value;
    return {};
  }
  if (s->unsigned_value > static_cast<uint64_t>(INT64_MAX))
    return src.error("invalid value: " + describe_scalar(*s) + ", expected i64");
  field = static_cast<int64_t>(s->unsigned_value);
  return {};
}

Result<std::optional<Reset>> read_reset(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Null) {
    if (auto s = src.read_scalar(); !s) return std::move(s).take_error();
    return std::optional<Reset>();
  }
  static constexpr std::array<std::string_view, 3> kKeys = {"hash", "expires", "tries"};
  Reset reset;
  std::array<bool, 3> seen{};
  auto st = read_object(src, kKeys, seen, [&](size_t i) -> Status {
    if (i == 0) return take_string(src, reset.hash);
    if (i == 1) return take_expires(src, reset.expires);
    auto n = read_unsigned(src, UINT8_MAX, "u8");
    if (!n) return std::move(n).take_error();
    reset.tries = static_cast<uint8_t>(*n);
    return {};
  });
  if (!st) return std::move(st).take_error();
  if (!seen[0] || !seen[1] || !seen[2]) return fail("missing field of the pending reset");
  return std::optional<Reset>(std::move(reset));
}

// False for a PHC string whose costs are beyond the bounds. A string that does not parse is
// no cost at all: it verifies nothing.
bool costs_bounded(const std::string& hash) {
  auto h = parse_phc(hash);
  return !h || within_cost_bounds(*h);
}

}  // namespace

Result<Stored> read_stored(std::string_view text) {
  JsonTextSource src(text);
  static constexpr std::array<std::string_view, 3> kKeys = {"hash", "email", "reset"};
  Stored record;
  std::array<bool, 3> seen{};
  auto st = read_object(src, kKeys, seen, [&](size_t i) -> Status {
    if (i == 0) return take_string(src, record.hash);
    if (i == 1) return take_string(src, record.email);
    auto reset = read_reset(src);
    if (!reset) return std::move(reset).take_error();
    record.reset = std::move(*reset);
    return {};
  });
  if (!st) return std::move(st).take_error();
  if (!seen[0] || !seen[1]) return fail("missing field of the master record");
  if (auto end = src.finish(); !end) return std::move(end).take_error();
  if (!costs_bounded(record.hash) || (record.reset && !costs_bounded(record.reset->hash)))
    return fail("hash costs beyond the bounds");
  return record;
}

std::string stored_json(const Stored& record) {
  JsonWriter w;
  w.begin_object().member("hash", record.hash).member("email", record.email).key("reset");
  if (record.reset) {
    w.begin_object()
        .member("hash", record.reset->hash)
        .key("expires")
        .number_signed(record.reset->expires)
        .key("tries")
        .number(record.reset->tries)
        .end_object();
  } else {
    w.null();
  }
  w.end_object();
  return w.take();
}

std::optional<Stored> load_master(CredentialStore& store) {
  auto text = read_password(store, kMasterKey);
  if (!text) return std::nullopt;
  auto record = read_stored(*text);
  wipe_secret(*text);
  if (!record) {
    // The reader's text may quote a value of the record (the hash), so it stays out.
    debug_log("master password record in the keyring not read: it is malformed");
    return std::nullopt;
  }
  return std::move(*record);
}

Status save_stored(CredentialStore& store, const Stored& record) {
  std::string text = stored_json(record);
  Status st = store_password(store, kMasterKey, text);
  wipe_secret(text);
  return st;
}

}  // namespace sk
