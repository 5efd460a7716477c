#include "sites/site_json.h"

#include <array>
#include <string_view>

namespace sk {
namespace {

constexpr std::array<std::string_view, 6> kLoginKeys = {"id",   "label", "url",
                                                        "user", "note",  "hasPassword"};
constexpr std::array<std::string_view, 16> kSiteKeys = {
    "id",      "name",   "localPath",    "host",        "port",   "user",
    "remotePath", "passive", "exclude", "webUrl",   "uploadOnSave", "hasPassword",
    "source",  "logins", "connections", "group"};

template <size_t N>
int key_index(const std::array<std::string_view, N>& keys, const std::string& key) {
  for (size_t i = 0; i < N; ++i)
    if (keys[i] == key) return static_cast<int>(i);
  return -1;
}

template <class T>
Status assign(Result<T> r, T& field) {
  if (!r) return std::move(r).take_error();
  field = std::move(*r);
  return {};
}

Status read_login_field(JsonSource& src, Login& l, int index) {
  switch (index) {
    case 0: return assign(read_string(src), l.id);
    case 1: return assign(read_string(src), l.label);
    case 2: return assign(read_string(src), l.url);
    case 3: return assign(read_string(src), l.user);
    case 4: return assign(read_string(src), l.note);
    default: return assign(read_bool(src), l.hasPassword);
  }
}

Status read_narrow(JsonSource& src, uint64_t max, const char* expected, uint64_t& out) {
  return assign(read_unsigned(src, max, expected), out);
}

Status read_site_field(JsonSource& src, Site& s, int index) {
  uint64_t n = 0;
  Status st;
  switch (index) {
    case 0: return assign(read_string(src), s.id);
    case 1: return assign(read_string(src), s.name);
    case 2: return assign(read_string(src), s.localPath);
    case 3: return assign(read_string(src), s.host);
    case 4:
      st = read_narrow(src, 65535, "u16", n);
      s.port = static_cast<uint16_t>(n);
      return st;
    case 5: return assign(read_string(src), s.user);
    case 6: return assign(read_string(src), s.remotePath);
    case 7: return assign(read_bool(src), s.passive);
    case 8: return assign(read_string_list(src), s.exclude);
    case 9: return assign(read_string(src), s.webUrl);
    case 10: return assign(read_bool(src), s.uploadOnSave);
    case 11: return assign(read_bool(src), s.hasPassword);
    case 12: return assign(read_string(src), s.source);
    case 13: return assign(read_logins(src), s.logins);
    case 14:
      st = read_narrow(src, 255, "u8", n);
      s.connections = static_cast<uint8_t>(n);
      return st;
    default: return assign(read_string(src), s.group);
  }
}

// Reads one record of `keys.size()` fields, in object or array form.
template <class Rec, size_t N, class FieldReader>
Result<Rec> read_record(JsonSource& src, const std::array<std::string_view, N>& keys,
                        const char* expected, FieldReader read_field) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  Rec rec;
  if (*kind == JsonSource::Kind::Object) {
    if (auto st = src.begin_object(); !st) return std::move(st).take_error();
    std::array<bool, N> seen{};
    for (;;) {
      auto key = src.next_key();
      if (!key) return std::move(key).take_error();
      if (!*key) return rec;
      int index = key_index(keys, **key);
      if (index < 0) {
        if (auto st = src.skip_value(); !st) return std::move(st).take_error();
        continue;
      }
      if (seen[static_cast<size_t>(index)] && src.keys_can_repeat())
        return src.error("duplicate field `" + **key + "`");
      seen[static_cast<size_t>(index)] = true;
      if (auto st = read_field(src, rec, index); !st) return std::move(st).take_error();
    }
  }
  if (*kind == JsonSource::Kind::Array) {
    if (auto st = src.begin_array(); !st) return std::move(st).take_error();
    for (size_t i = 0;; ++i) {
      auto more = src.next_element();
      if (!more) return std::move(more).take_error();
      if (!*more) return rec;
      if (i == N) return src.too_many_elements();
      if (auto st = read_field(src, rec, static_cast<int>(i)); !st)
        return std::move(st).take_error();
    }
  }
  return src.invalid_type(expected);
}

}  // namespace

Result<Login> read_login(JsonSource& src) {
  return read_record<Login>(src, kLoginKeys, "struct Login", read_login_field);
}

Result<Site> read_site(JsonSource& src) {
  return read_record<Site>(src, kSiteKeys, "struct Site", read_site_field);
}

Result<std::vector<Login>> read_logins(JsonSource& src) {
  auto kind = src.peek();
  if (!kind) return std::move(kind).take_error();
  if (*kind != JsonSource::Kind::Array) return src.invalid_type("a sequence");
  if (auto st = src.begin_array(); !st) return std::move(st).take_error();
  std::vector<Login> out;
  for (;;) {
    auto more = src.next_element();
    if (!more) return std::move(more).take_error();
    if (!*more) return out;
    auto login = read_login(src);
    if (!login) return std::move(login).take_error();
    out.push_back(std::move(*login));
  }
}

Result<Site> site_from_value(const nlohmann::json& value) {
  JsonValueSource src(value);
  return read_site(src);
}

Result<Login> login_from_value(const nlohmann::json& value) {
  JsonValueSource src(value);
  return read_login(src);
}

Result<Site> deserialize_site(JsonTextSource& reader) { return read_site(reader); }

Result<std::vector<Login>> deserialize_login(JsonTextSource& reader) {
  return read_logins(reader);
}

void write_login(JsonWriter& out, const Login& l) {
  out.begin_object()
      .member("id", l.id)
      .member("label", l.label)
      .member("url", l.url)
      .member("user", l.user)
      .member("note", l.note)
      .member("hasPassword", l.hasPassword)
      .end_object();
}

void serialize_logins(JsonWriter& out, const std::vector<Login>& logins) {
  out.key("logins").begin_array();
  for (const auto& l : logins) write_login(out, l);
  out.end_array();
}

void write_site(JsonWriter& out, const Site& s) {
  out.begin_object()
      .member("id", s.id)
      .member("name", s.name)
      .member("localPath", s.localPath)
      .member("host", s.host)
      .member("port", uint64_t{s.port})
      .member("user", s.user)
      .member("remotePath", s.remotePath)
      .member("passive", s.passive)
      .member("exclude", s.exclude)
      .member("webUrl", s.webUrl)
      .member("uploadOnSave", s.uploadOnSave)
      .member("hasPassword", s.hasPassword)
      .member("source", s.source);
  serialize_logins(out, s.logins);
  out.member("connections", uint64_t{s.connections}).member("group", s.group).end_object();
}

void serialize_site(const Site& site, std::string& out) {
  JsonWriter w;
  write_site(w, site);
  out += w.text();
}

std::string serialize_site(const Site& site) {
  std::string out;
  serialize_site(site, out);
  return out;
}

std::string serialize_sites(const std::vector<Site>& sites) {
  JsonWriter w;
  w.begin_array();
  for (const auto& s : sites) write_site(w, s);
  w.end_array();
  return w.take();
}

}  // namespace sk
