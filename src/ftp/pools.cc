/*
 * Empties a site's idle stack under the pool lock, then passes the sessions on for closing once
 * the lock is released.
 */
#include "ftp/pools.h"

#include <algorithm>
#include <vector>

#include "core/mutex.h"
#include "ftp/pool.h"

namespace sk {

void disconnect_site(FtpPools& pools, const std::string& site_id) {
  auto pool = site_pool(pools, site_id);
  std::vector<PooledConn> taken;
  {
    MutexLock hold(pool->lock);
    taken.swap(pool->idle);
    // The clamp keeps the unsigned count from wrapping below zero; with 3 open and 2 of them idle,
    // 1 stays counted.
    pool->open -= std::min<unsigned>(pool->open, static_cast<unsigned>(taken.size()));
    pool->cap = 0;
    pool->by_path = ListingWay::ByPath::Unknown;  // the site may name another server now
  }
  pool->wakeup.notify_all();
  std::vector<std::unique_ptr<FtpSession>> sessions;
  for (PooledConn& conn : taken) sessions.push_back(std::move(conn.session));
  pools.quits.close_all(std::move(sessions), kQuitTimeout);
}

}  // namespace sk
