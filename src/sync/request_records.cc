/*
 * Reads the records of job requests from JSON. Two static tables bind each key to a struct member;
 * the single-record readers hand them to read_record, and the list readers apply those readers to
 * each element.
 */
#include "sync/request_records.h"

#include "core/json_record.h"

namespace sk {
namespace {

// Built on the first call and shared afterwards; C++ runs that initialisation once even when
// threads race for it. The order of the entries matters, as an array's values are taken in it.
const JsonRecord<SyncDelete>& delete_record() {
  static const JsonRecord<SyncDelete> table{
      JsonRecordRules::object_or_array("struct SyncDelete"),
      {
          {"rel", &SyncDelete::rel, kJsonName, JsonNeed::Required},
          {"side", &SyncDelete::side, JsonNeed::Required},
          {"forget", &SyncDelete::forget, JsonNeed::Required},
      }};
  return table;
}

const JsonRecord<CopyItem>& item_record() {
  static const JsonRecord<CopyItem> table{
      JsonRecordRules::object_or_array("struct CopyItem"),
      {
          {"rel", &CopyItem::rel, kJsonName, JsonNeed::Required},
          {"isDir", &CopyItem::isDir, JsonNeed::Required},
      }};
  return table;
}

}  // namespace

Result<SyncDelete> read_sync_delete(JsonSource& src) {
  return read_record(src, delete_record());
}

Result<CopyItem> read_copy_item(JsonSource& src) {
  return read_record(src, item_record());
}

Result<std::vector<SyncDelete>> read_sync_deletes(JsonSource& src) {
  // Null yields a successful result holding an empty optional, which is told apart from an error
  // here and becomes an empty list below.
  auto deletes =
      read_nullable(src, [](JsonSource& s) { return read_list<SyncDelete>(s, read_sync_delete); });
  if (!deletes) return std::move(deletes).take_error();
  return deletes->value_or(std::vector<SyncDelete>());
}

Result<std::vector<CopyItem>> read_copy_items(JsonSource& src) {
  return read_list<CopyItem>(src, read_copy_item);
}

}  // namespace sk
