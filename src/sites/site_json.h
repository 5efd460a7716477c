// The JSON forms of Site and Login: readers from parsed values (command arguments) and from
// JSON text (the site list file, the export file), and the compact writer used by answers and
// exports. Readers tolerate missing and unknown keys and refuse wrong types, out-of-range
// numbers and (in text) a key given twice. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/result.h"
#include "sites/site.h"

namespace sk {

// One record from any source: object by key or array by position.
Result<Site> read_site(JsonSource& src);
Result<Login> read_login(JsonSource& src);
// The value of "logins": an array of login records.
Result<std::vector<Login>> read_logins(JsonSource& src);

// From a parsed value; keys are examined in byte order.
Result<Site> site_from_value(const nlohmann::json& value);
Result<Login> login_from_value(const nlohmann::json& value);

// From JSON text; messages carry " at line {} column {}".
Result<Site> deserialize_site(JsonTextSource& reader);
Result<std::vector<Login>> deserialize_login(JsonTextSource& reader);

// Writes the record with all its keys in declaration order (compact or pretty as `out` is).
void write_site(JsonWriter& out, const Site& site);
void write_login(JsonWriter& out, const Login& login);
void serialize_logins(JsonWriter& out, const std::vector<Login>& logins);

// The compact form of one site, appended to `out`.
void serialize_site(const Site& site, std::string& out);
std::string serialize_site(const Site& site);
// The compact JSON array of sites.
std::string serialize_sites(const std::vector<Site>& sites);

// A deep copy (records are values, so this is a plain copy).
inline Site clone_site(const Site& site) { return site; }
inline std::vector<Login> clone_logins(const std::vector<Login>& logins) { return logins; }

}  // namespace sk
