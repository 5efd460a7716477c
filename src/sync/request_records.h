// The records that the page sends inside job requests: a requested deletion of a sync
// (SyncDelete) and an item of a copy (CopyItem). Readers give the JSON reader's standard
// texts ("missing field `rel`", "invalid type: …, expected struct SyncDelete", …), which the
// commands wrap into their argument errors. Single-threaded values; any thread.
#pragma once

#include <string>
#include <vector>

#include "core/json_reader.h"
#include "core/result.h"

namespace sk {

struct SyncDelete {
  std::string rel;
  std::string side;     // exactly "local" deletes the local file; any other text the remote one
  bool forget = false;  // drop the file's sync-history record after the deletion succeeded

  bool local() const { return side == "local"; }
};

struct CopyItem {
  std::string rel;  // the item's relative path on the source side
  bool isDir = false;
};

// One record, as an object with all its keys (others ignored) or as an array of its values
// in key order (rel, side, forget / rel, isDir).
Result<SyncDelete> read_sync_delete(JsonSource& src);
Result<CopyItem> read_copy_item(JsonSource& src);

// A list of records; `deletes` may also be null, which reads as no deletions.
Result<std::vector<SyncDelete>> read_sync_deletes(JsonSource& src);
Result<std::vector<CopyItem>> read_copy_items(JsonSource& src);

}  // namespace sk
