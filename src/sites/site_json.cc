/*
 * Reads and writes Site and Login through one field table per type. Both directions use the same
 * table, so a key and the member it stands for cannot drift apart between reading and writing. The
 * Site table refers to the Login table for its nested logins.
 */
#include "sites/site_json.h"

#include "core/json_record.h"

namespace sk {
namespace {

// A member without a row here is neither read nor written, so a new field of Login needs its row
// as well. The table is built once, on the first call, and the reference stays valid until the
// process exits.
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

// Building this table calls login_record(), so the Login table is complete first, whichever type
// is used first. Renaming a key here changes both what is accepted and what is written.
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
                                          {"logins", &Site::logins, login_record()},
                                          {"connections", &Site::connections},
                                          {"group", &Site::group},
                                      }};
  return table;
}

}  // namespace

Result<Login> read_login(JsonSource& src) {
  return read_record(src, login_record());
}

void write_login(JsonWriter& out, const Login& login) {
  write_record(out, login_record(), login);
}

// Adds no checks of its own: the result or error of read_record is passed on unchanged.
Result<Site> read_site(JsonSource& src) {
  return read_record(src, site_record());
}

// Fills in no working defaults: a port of 0 is handed over as 0, not as 21.
void write_site(JsonWriter& out, const Site& site) {
  write_record(out, site_record(), site);
}

}  // namespace sk
