#include "sites/site_json.h"

#include "core/json_record.h"

namespace sk {
namespace {

const JsonRecord<Login>& login_record() {
  static const JsonRecord<Login> table{JsonRecordRules::object_or_array("struct Login"),
                                       {
                                           {"id", &Login::id},
                                           {"label", &Login::label},
                                           {"url", &Login::url},
                                           {"user", &Login::user},
                                           {"note", &Login::note},
                                           {"hasPassword", &Login::hasPassword},
                                       }};
  return table;
}

const JsonRecord<Site>& site_record() {
  static const JsonRecord<Site> table{JsonRecordRules::object_or_array("struct Site"),
                                      {
                                          {"id", &Site::id},
                                          {"name", &Site::name},
                                          {"localPath", &Site::localPath},
                                          {"host", &Site::host},
                                          {"port", &Site::port},
                                          {"user", &Site::user},
                                          {"remotePath", &Site::remotePath},
                                          {"passive", &Site::passive},
                                          {"exclude", &Site::exclude},
                                          {"webUrl", &Site::webUrl},
                                          {"uploadOnSave", &Site::uploadOnSave},
                                          {"hasPassword", &Site::hasPassword},
                                          {"source", &Site::source},
                                          {"logins", &Site::logins, read_logins},
                                          {"connections", &Site::connections},
                                          {"group", &Site::group},
                                      }};
  return table;
}

}  // namespace

Result<Login> read_login(JsonSource& src) {
  return read_record(src, login_record());
}

Result<Site> read_site(JsonSource& src) {
  return read_record(src, site_record());
}

Result<std::vector<Login>> read_logins(JsonSource& src) {
  return read_list<Login>(src, read_login);
}

Result<Site> site_from_value(const nlohmann::json& value) {
  return read_from_value(value, read_site);
}

Result<Login> login_from_value(const nlohmann::json& value) {
  return read_from_value(value, read_login);
}

Result<Site> deserialize_site(JsonTextSource& reader) {
  return read_site(reader);
}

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
