// The JSON forms of Site and Login: one reader and one writer each, from one field table per
// record. Readers take an object by key or an array by position from either source (command
// arguments, the site list file, the export file), tolerate missing and unknown keys and
// refuse wrong types, out-of-range numbers and (in text) a key given twice. Writers give
// every key in declaration order, compact or pretty as the writer is. Pure functions; any
// thread.
#pragma once

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/result.h"
#include "sites/site.h"

namespace sk {

Result<Site> read_site(JsonSource& src);
void write_site(JsonWriter& out, const Site& site);

Result<Login> read_login(JsonSource& src);
void write_login(JsonWriter& out, const Login& login);

}  // namespace sk
