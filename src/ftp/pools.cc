#include "ftp/pools.h"

#include <algorithm>
#include <vector>

#include "ftp/pool.h"

namespace sk {

void disconnect_site(FtpPools& pools, const std::string& site_id) {
  auto pool = site_pool(pools, site_id);
  std::vector<PooledConn> taken;
  {
    std::lock_guard<std::mutex> hold(pool->lock);
    taken.swap(pool->idle);
    pool->open -= std::min<unsigned>(pool->open, static_cast<unsigned>(taken.size()));
    pool->cap = 0;
  }
  for (PooledConn& conn : taken) {
    (void)conn.session->quit(kQuitTimeout);
    conn.session.reset();
  }
  pool->wakeup.notify_all();
}

}  // namespace sk
