/*
 * Builds the JSON text of one progress event with a single writer, the two counters fixed at zero.
 */
#include "sync/scan_progress.h"

#include "core/json_writer.h"
#include "core/name_bytes.h"

namespace sk {

std::string scan_progress_json(std::string_view site_id, std::string_view kind,
                               std::string_view rel, const std::optional<std::string>& error) {
  JsonWriter w;
  w.begin_object().member("siteId", site_id).member("kind", kind).member("rel", name_to_json(rel));
  w.member("index", uint64_t{0}).member("total", uint64_t{0}).key("error");
  // The key is already written, so exactly one value has to follow it.
  if (error) {
    w.string(*error);
  } else {
    w.null();
  }
  return w.end_object().take();
}

}  // namespace sk
