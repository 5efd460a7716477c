// FtpPools: the per-site pools of logged-in FTP connections, kept in BackendState for the whole
// process, and disconnect_site, which closes a site's idle connections. The map is guarded by
// `lock`, which is held only to look a pool up or create it (see ftp/pool.h for one pool).
// disconnect_site may be called from any thread, the main thread included.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ftp/clock.h"

namespace sk {

struct FtpPool;  // one site's pool; see ftp/pool.h

struct FtpPools {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<FtpPool>> by_site;  // guarded by lock; never shrinks
  // The time of the idle probe, of `last_used` and of the retry pauses. Replace it only before
  // the pools are first used (tests put a fake clock here).
  std::shared_ptr<const Clock> clock = steady_clock_source();
};

// Bounds each QUIT exchange of disconnect_site, which runs on the main thread.
inline constexpr std::chrono::milliseconds kQuitTimeout{3000};

// Takes all idle connections out of the site's pool (creating the pool when missing), lowers
// the open count by their number, resets the learned cap to none and then sends QUIT on each
// (221 expected, every outcome ignored) before closing it; finally wakes all waiters.
// Connections checked out at the time stay counted and come back through pool_return.
// Never holds a lock across network traffic.
void disconnect_site(FtpPools& pools, const std::string& site_id);

}  // namespace sk
