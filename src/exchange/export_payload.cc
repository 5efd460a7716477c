/*
 * Converts the export payload to and from JSON, wipes its secrets and formats the export time.
 * Static tables describe the payload and each site; login passwords have their own reader and
 * writer because they form a JSON object whose keys are login ids. On a reading failure, each
 * level wipes the secrets it holds before it passes the error on.
 */
#include "exchange/export_payload.h"

#include <cstdio>
#include <ctime>

#include "core/json_record.h"
#include "core/json_writer.h"
#include "secrets/wipe.h"
#include "sites/site_json.h"

namespace sk {
namespace {

Status read_login_passwords(JsonSource& src, ExportSite& e) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  // Checked by hand so that null or an array gets the reader's type error, with "a map" as what
  // was expected.
  if (*kind != JsonSource::Kind::Object) return src.invalid_type("a map");
  if (auto st = src.begin_object(); !st) return st;
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    // A successful result without a key marks the end of the object.
    if (!*key) return {};
    auto value = read_string(src);
    if (!value) return std::move(value).take_error();
    // Pairs are appended in file order without looking for repeated ids, so a key given twice
    // yields two entries.
    e.login_passwords.emplace_back(std::move(**key), std::move(*value));
  }
}

void write_login_passwords(JsonWriter& out, const ExportSite& e) {
  out.begin_object();
  for (const auto& [id, secret] : e.login_passwords) out.member(id, secret);
  out.end_object();
}

// Secrets read before a failure stay reachable in the record, which the readers wipe.
const JsonRecord<ExportSite>& export_site_record() {
  static const JsonRecord<ExportSite> table{
      JsonRecordRules::object("struct"),
      {
          {"site", &ExportSite::site, JsonForm<Site>{read_site, write_site}, JsonNeed::Required},
          {"password", &ExportSite::password},
          {"loginPasswords", read_login_passwords, write_login_passwords, JsonNeed::Required},
      }};
  return table;
}

Result<ExportSite> read_export_site(JsonSource& src) {
  ExportSite e;
  if (auto st = read_record_into(src, export_site_record(), e); !st) {
    // A site that fails never reaches the list in the payload, so the caller's wipe could not find
    // its secrets.
    wipe_export_payload_site(e);
    return std::move(st).take_error();
  }
  return e;
}

Status read_sites(JsonSource& src, ExportPayload& p) {
  return read_list_into(src, p.sites, read_export_site);
}

void write_sites(JsonWriter& out, const ExportPayload& p) {
  write_records(out, export_site_record(), p.sites);
}

const JsonRecord<ExportPayload>& payload_record() {
  static const JsonRecord<ExportPayload> table{
      JsonRecordRules::object("struct"),
      {
          {"exportedAt", &ExportPayload::exported_at, JsonNeed::Required},
          {"sites", read_sites, write_sites, JsonNeed::Required},
      }};
  return table;
}

}  // namespace

void wipe_export_payload_site(ExportSite& site) {
  if (site.password) wipe_secret(*site.password);
  // Only the secrets are overwritten; the login ids stay as they are.
  for (auto& [id, secret] : site.login_passwords) wipe_secret(secret);
}

std::string write_export_payload(const ExportPayload& payload) {
  return record_text(payload_record(), payload);
}

Result<ExportPayload> parse_export_payload(std::string_view text) {
  JsonTextSource src(text);
  ExportPayload p;
  Status st = read_record_into(src, payload_record(), p);
  // Text after the object counts as a failure too, and then the complete payload is wiped.
  if (st) st = src.finish();
  if (!st) {
    wipe_export_payload(p);
    return std::move(st).take_error();
  }
  return p;
}

void wipe_export_payload(ExportPayload& payload) {
  for (auto& site : payload.sites) wipe_export_payload_site(site);
}

std::string format_export_time(int64_t seconds, uint32_t nanos, int32_t offset_seconds) {
  // Shifting the instant by the offset lets gmtime_r yield the local clock fields, independent of
  // the process's time zone: second 0 with offset 3600 gives 01:00:00.
  const std::time_t shifted = static_cast<std::time_t>(seconds + offset_seconds);
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(buf, static_cast<size_t>(n));
  // Picks the shortest of three widths that loses nothing: 250000000 gives ".250", 1000 gives
  // ".000001" and 1500 gives ".000001500".
  if (nanos % 1000000 == 0 && nanos != 0)
    n = std::snprintf(buf, sizeof buf, ".%03u", nanos / 1000000);
  else if (nanos % 1000 == 0 && nanos != 0)
    n = std::snprintf(buf, sizeof buf, ".%06u", nanos / 1000);
  else if (nanos != 0)
    n = std::snprintf(buf, sizeof buf, ".%09u", nanos);
  else
    n = 0;
  out.append(buf, static_cast<size_t>(n));
  // The sign is taken off first, since dividing a negative offset would put a minus into both
  // parts. For -12600 this is 210 minutes, written as "-03:30".
  const int32_t minutes = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
  n = std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset_seconds < 0 ? '-' : '+', minutes / 60,
                    minutes % 60);
  out.append(buf, static_cast<size_t>(n));
  return out;
}

std::string local_export_time() {
  std::timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm_gmtoff is the offset in force at this instant, summer time included.
  return format_export_time(now.tv_sec, static_cast<uint32_t>(now.tv_nsec),
                            static_cast<int32_t>(local.tm_gmtoff));
}

}  // namespace sk
