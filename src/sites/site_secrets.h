// The rules that tie a stored secret to its site: which ids may name a credential-store entry
// (never the master record's key, never one holding ":" or NUL, which would name a login's
// entry or no valid key), and which server a site's stored FTP password belongs to.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "sites/site.h"

namespace sk {

inline constexpr const char* kInvalidId = "Ungültige ID";

// A site or login id that may name a credential: not "__master__", no ":" and no NUL.
// The empty id passes (it names a site not saved yet).
bool is_acceptable_record_id(const std::string& id);

// The credential key of a login's password: "{site_id}:{login_id}". Only a site id that
// passes is_acceptable_record_id keeps it apart from every other entry.
std::string login_secret_key(const std::string& site_id, const std::string& login_id);

// The port a site connects to: its own, or 21 when it names 0.
uint16_t ftp_port(const Site& site);

// True when `a` and `b` log in to the same account of the same server: equal host, user and
// ftp_port. A site's stored password goes only where its stored record points.
bool same_ftp_account(const Site& a, const Site& b);

}  // namespace sk
