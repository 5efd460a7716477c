// FtpPools: the per-site pools of logged-in FTP connections, kept in BackendState.
// The map is guarded by `lock`, which is held only to look a pool up or create it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sk {

struct FtpPool;  // one site's pool; see ftp/pool.h

struct FtpPools {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<FtpPool>> by_site;  // guarded by lock; never shrinks
};

}  // namespace sk

namespace sk {

// Closes the idle pooled connections of one site with QUIT; the pool itself stays.
// Never holds a lock across network traffic.
void disconnect_site(FtpPools& pools, const std::string& site_id);

}  // namespace sk
