/*
 * Decides which ids may stand in a credential key, builds the key of a login, and compares the FTP
 * accounts of two sites, where port 0 equals port 21.
 */
#include "sites/site_secrets.h"

#include <cstdint>

#include "core/master_key.h"

namespace sk {

bool is_acceptable_record_id(const std::string& id) {
  return id != kMasterKey && id.find(':') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

std::string login_secret_key(const std::string& site_id, const std::string& login_id) {
  // Were ":" allowed in ids, "a:b" with "c" and "a" with "b:c" would share one key.
  return site_id + ":" + login_id;
}

uint16_t ftp_port(const Site& site) {
  return site.port == 0 ? 21 : site.port;
}

bool same_ftp_account(const Site& a, const Site& b) {
  return a.host == b.host && ftp_port(a) == ftp_port(b) && a.user == b.user;
}

}  // namespace sk
