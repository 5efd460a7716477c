#include "exchange/export_envelope.h"

#include "core/json_writer.h"
#include "exchange/json_members.h"

namespace sk {
namespace {

Status read_text(JsonSource& src, std::string& out) {
  auto s = read_string(src);
  if (!s) return std::move(s).take_error();
  out = std::move(*s);
  return {};
}

Status read_number(JsonSource& src, uint32_t& out) {
  auto n = read_u32(src);
  if (!n) return std::move(n).take_error();
  out = *n;
  return {};
}

Status read_kdf(JsonSource& src, ExportKdf& kdf) {
  static const std::vector<MemberSpec> specs = {
      {"alg"}, {"salt"}, {"m_cost"}, {"t_cost"}, {"p_cost"}};
  return read_members(src, specs, [&](size_t i) -> Status {
    switch (i) {
      case 0:
        return read_text(src, kdf.alg);
      case 1:
        return read_text(src, kdf.salt);
      case 2:
        return read_number(src, kdf.m_cost);
      case 3:
        return read_number(src, kdf.t_cost);
      default:
        return read_number(src, kdf.p_cost);
    }
  });
}

}  // namespace

std::string write_export_envelope(const ExportEnvelope& e) {
  JsonWriter out(true);
  out.begin_object()
      .member("format", e.format)
      .member("version", uint64_t{e.version})
      .key("kdf")
      .begin_object()
      .member("alg", e.kdf.alg)
      .member("salt", e.kdf.salt)
      .member("m_cost", uint64_t{e.kdf.m_cost})
      .member("t_cost", uint64_t{e.kdf.t_cost})
      .member("p_cost", uint64_t{e.kdf.p_cost})
      .end_object()
      .member("nonce", e.nonce)
      .member("data", e.data)
      .end_object();
  return out.take();
}

Result<ExportEnvelope> parse_export_envelope(std::string_view text) {
  static const std::vector<MemberSpec> specs = {
      {"format"}, {"version"}, {"kdf"}, {"nonce"}, {"data"}};
  JsonTextSource src(text);
  ExportEnvelope e;
  auto st = read_members(src, specs, [&](size_t i) -> Status {
    switch (i) {
      case 0:
        return read_text(src, e.format);
      case 1:
        return read_number(src, e.version);
      case 2:
        return read_kdf(src, e.kdf);
      case 3:
        return read_text(src, e.nonce);
      default:
        return read_text(src, e.data);
    }
  });
  if (!st) return std::move(st).take_error();
  if (auto end = src.finish(); !end) return std::move(end).take_error();
  return e;
}

}  // namespace sk
