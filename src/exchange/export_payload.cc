#include "exchange/export_payload.h"

#include <cstdio>
#include <ctime>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "exchange/json_members.h"
#include "secrets/wipe.h"
#include "sites/site_json.h"

namespace sk {
namespace {

Status read_optional_password(JsonSource& src, std::optional<std::string>& out) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind == JsonSource::Kind::Null) {
    auto skipped = src.read_scalar();
    if (!skipped) return std::move(skipped).take_error();
    out.reset();
    return {};
  }
  auto s = read_string(src);
  if (!s) return std::move(s).take_error();
  out = std::move(*s);
  return {};
}

Status read_login_passwords(JsonSource& src,
                            std::vector<std::pair<std::string, std::string>>& out) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Object) return src.invalid_type("a map");
  if (auto st = src.begin_object(); !st) return st;
  for (;;) {
    auto key = src.next_key();
    if (!key) return std::move(key).take_error();
    if (!*key) return {};
    auto value = read_string(src);
    if (!value) return std::move(value).take_error();
    out.emplace_back(std::move(**key), std::move(*value));
  }
}

Result<ExportSite> read_export_site(JsonTextSource& src) {
  static const std::vector<MemberSpec> specs = {{"site"}, {"password", false}, {"loginPasswords"}};
  ExportSite e;
  auto st = read_members(src, specs, [&](size_t i) -> Status {
    if (i == 0) {
      auto site = deserialize_site(src);
      if (!site) return std::move(site).take_error();
      e.site = std::move(*site);
      return {};
    }
    if (i == 1) return read_optional_password(src, e.password);
    return read_login_passwords(src, e.login_passwords);
  });
  if (!st) {
    wipe_export_payload_site(e);
    return std::move(st).take_error();
  }
  return e;
}

Status read_sites(JsonTextSource& src, std::vector<ExportSite>& out) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Array) return src.invalid_type("a sequence");
  if (auto st = src.begin_array(); !st) return st;
  for (;;) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) return {};
    auto site = read_export_site(src);
    if (!site) return std::move(site).take_error();
    out.push_back(std::move(*site));
  }
}

}  // namespace

void wipe_export_payload_site(ExportSite& site) {
  if (site.password) wipe_secret(*site.password);
  for (auto& [id, secret] : site.login_passwords) wipe_secret(secret);
}

std::string write_export_payload(const ExportPayload& payload) {
  JsonWriter out;
  out.begin_object().member("exportedAt", payload.exported_at).key("sites").begin_array();
  for (const auto& e : payload.sites) {
    out.begin_object().key("site");
    write_site(out, e.site);
    out.key("password");
    if (e.password)
      out.string(*e.password);
    else
      out.null();
    out.key("loginPasswords").begin_object();
    for (const auto& [id, secret] : e.login_passwords) out.member(id, secret);
    out.end_object().end_object();
  }
  out.end_array().end_object();
  return out.take();
}

Result<ExportPayload> parse_export_payload(std::string_view text) {
  static const std::vector<MemberSpec> specs = {{"exportedAt"}, {"sites"}};
  JsonTextSource src(text);
  ExportPayload p;
  auto st = read_members(src, specs, [&](size_t i) -> Status {
    if (i == 1) return read_sites(src, p.sites);
    auto s = read_string(src);
    if (!s) return std::move(s).take_error();
    p.exported_at = std::move(*s);
    return {};
  });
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
  const std::time_t shifted = static_cast<std::time_t>(seconds + offset_seconds);
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out(buf, static_cast<size_t>(n));
  if (nanos % 1000000 == 0 && nanos != 0)
    n = std::snprintf(buf, sizeof buf, ".%03u", nanos / 1000000);
  else if (nanos % 1000 == 0 && nanos != 0)
    n = std::snprintf(buf, sizeof buf, ".%06u", nanos / 1000);
  else if (nanos != 0)
    n = std::snprintf(buf, sizeof buf, ".%09u", nanos);
  else
    n = 0;
  out.append(buf, static_cast<size_t>(n));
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
  return format_export_time(now.tv_sec, static_cast<uint32_t>(now.tv_nsec),
                            static_cast<int32_t>(local.tm_gmtoff));
}

}  // namespace sk
