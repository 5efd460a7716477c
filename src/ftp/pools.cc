#include "ftp/pools.h"

namespace sk {

// Placeholder until the pools of FTP connections exist: there is nothing idle to close.
void disconnect_site(FtpPools&, const std::string&) {}

}  // namespace sk
