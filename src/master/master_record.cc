/*
 * Moves the master record between its JSON text in the credential store and a `Stored` value. One
 * field table serves both directions, so reading and writing share the same keys. Loading fetches
 * the text, parses it, bounds the hash costs and wipes the text; saving runs the reverse path and
 * wipes its text too.
 */
#include "master/master_record.h"

#include "core/debug_log.h"
#include "core/json_record.h"
#include "core/json_writer.h"
#include "master/phc_string.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

const JsonRecord<Reset>& reset_record() {
  static const JsonRecord<Reset> table{
      JsonRecordRules::object("a map").with_missing_text("missing field of the pending reset"),
      {
          {"hash", &Reset::hash, JsonNeed::Required},
          {"expires", &Reset::expires, JsonNeed::Required},
          {"tries", &Reset::tries, JsonNeed::Required},
      }};
  return table;
}

const JsonRecord<Stored>& stored_record() {
  // Built on the first call and shared afterwards. "reset" is not marked Required, unlike its
  // neighbours, since a record may have no pending reset.
  static const JsonRecord<Stored> table{
      JsonRecordRules::object("a map").with_missing_text("missing field of the master record"),
      {
          {"hash", &Stored::hash, JsonNeed::Required},
          {"email", &Stored::email, JsonNeed::Required},
          {"reset", &Stored::reset, reset_record()},
      }};
  return table;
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
  auto record = read_record(src, stored_record());
  if (!record) return std::move(record).take_error();
  if (auto end = src.finish(); !end) return std::move(end).take_error();
  // Both hashes count: a record with a bounded password hash is still refused when its pending
  // reset's hash exceeds the bounds.
  if (!costs_bounded(record->hash) || (record->reset && !costs_bounded(record->reset->hash)))
    return fail("hash costs beyond the bounds");
  return record;
}

std::string stored_json(const Stored& record) {
  return record_text(stored_record(), record);
}

// An error means the store could not be read; an empty optional means no entry or a malformed one,
// so setup_master can replace a malformed record.
Result<std::optional<Stored>> load_master(CredentialStore& store) {
  auto text = read_secret(store, kMasterKey);
  if (!text) return std::move(text).take_error();
  if (!*text) return std::optional<Stored>();
  auto record = read_stored(**text);
  // Wiped only after parsing, which reads a view of this text, and before the check below, so a
  // failed parse clears it too.
  wipe_secret(**text);
  if (!record) {
    // The reader's text may quote a value of the record (the hash), so it stays out.
    debug_log("master password record in the keyring not read: it is malformed");
    return std::optional<Stored>();
  }
  return std::optional<Stored>(std::move(*record));
}

// A malformed record also fails with `missing`, as load_master reports it as absent.
Result<Stored> require_master(CredentialStore& store, const char* missing) {
  auto record = load_master(store);
  if (!record) return std::move(record).take_error();
  if (!*record) return fail(missing);
  return std::move(**record);
}

Status save_stored(CredentialStore& store, const Stored& record) {
  std::string text = stored_json(record);
  // The status is held back so that the text is wiped even when storing fails.
  Status st = store_password(store, kMasterKey, text);
  wipe_secret(text);
  return st;
}

}  // namespace sk
