/*
 * Asks the vendor's service for the update manifest and tells whether its version is higher than
 * the running one. The exchange, the status check, the parsing and the address check run in that
 * order, and the first failure ends the check.
 */
#include "update/update_check.h"

#include "core/https_client.h"
#include "core/json_record.h"
#include "update/manifest.h"
#include "update/version.h"

namespace sk {
namespace {

const JsonRecord<UpdateInfo>& update_info_record() {
  static const JsonRecord<UpdateInfo> table{JsonRecordRules::object("struct UpdateInfo"),
                                            {
                                                {"current", &UpdateInfo::current},
                                                {"latest", &UpdateInfo::latest},
                                                {"url", &UpdateInfo::url},
                                                {"newer", &UpdateInfo::newer},
                                            }};
  return table;
}

}  // namespace

Result<UpdateInfo> fetch_update_manifest(const std::string& current,
                                         const ServiceSettings& service) {
  HttpsRequest request;
  request.url = service_address(service, kManifestPath);
  request.deadline = std::chrono::seconds(10);
  request.extra_roots_file = service.extra_roots_file;
  auto answer = https_exchange(request);
  if (!answer) return std::move(answer).take_error();
  // An answer with an error status still counts as a completed exchange, so it is caught here
  // before its body is read as a manifest.
  if (answer->status >= 400) return fail(status_code_text(*answer));
  auto manifest = read_manifest(answer->body);
  if (!manifest) return std::move(manifest).take_error();
  if (!manifest->url.starts_with("https://")) return fail("Ungültige Download-Adresse");
  // Compares numbers, not text: "0.10.0" is above "0.9.0", while "0.2.0-beta" equals "0.2.0" and
  // is not newer. Must come before the version is moved out below.
  const bool newer = parse_version(manifest->version) > parse_version(current);
  return UpdateInfo{current, std::move(manifest->version), std::move(manifest->url), newer};
}

std::string update_info_json(const UpdateInfo& info) {
  return record_text(update_info_record(), info);
}

}  // namespace sk
