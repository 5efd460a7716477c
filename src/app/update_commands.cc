/*
 * Fetches the update manifest for the running version, with service settings read anew on each
 * call, and answers with it as JSON or with the fetch error.
 */
#include "app/update_commands.h"

#include "core/service_settings.h"
#include "update/update_check.h"

namespace sk {
namespace {

Result<std::string> check_update(const AppHandle& app, const Args&) {
  auto info = fetch_update_manifest(app.version, read_service_settings());
  if (!info) return std::move(info).take_error();
  return update_info_json(*info);
}

}  // namespace

void add_update_commands(CommandTable& table) {
  table.push_back({"check_update", RunsOn::Task, check_update});
}

}  // namespace sk
