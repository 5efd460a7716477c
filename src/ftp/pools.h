// FtpPools: the per-site pools of logged-in FTP connections, kept in BackendState for the whole
// process, and disconnect_site, which closes a site's idle connections. The map is guarded by
// `lock`, which is held only to look a pool up or create it (see ftp/pool.h for one pool).
// disconnect_site may be called from any thread, the main thread included: it never waits
// for the network.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "core/mutex.h"
#include "ftp/clock.h"
#include "ftp/io_wait.h"
#include "ftp/quit_closers.h"

namespace sk {

struct FtpPool;  // one site's pool; see ftp/pool.h

struct FtpPools {
  Mutex lock;
  std::map<std::string, std::shared_ptr<FtpPool>> by_site SK_GUARDED_BY(lock);  // never shrinks
  // The time of the idle probe, of `last_used` and of the retry pauses. Replace it only before
  // the pools are first used (tests put a fake clock here).
  std::shared_ptr<const Clock> clock = steady_clock_source();
  // How long a pooled connection may move no byte (see ftp/io_wait.h). Like `clock`, set it
  // only before the pools are first used (tests shorten it).
  std::chrono::milliseconds idle_timeout = kIdleTimeout;
  // The QUITs of disconnect_site, under way off the caller's thread.
  QuitClosers quits;
};

// Bounds the QUIT exchanges of one disconnect_site, all of them together.
inline constexpr std::chrono::milliseconds kQuitTimeout{3000};

// Takes all idle connections out of the site's pool (creating the pool when missing), lowers
// the open count by their number, resets the learned cap to none and wakes all waiters; then
// hands the connections to `quits`, which sends QUIT on all of them at once (221 expected,
// every outcome ignored) and closes them within kQuitTimeout. Returns without waiting for
// that. Connections checked out at the time stay counted and come back through pool_return.
void disconnect_site(FtpPools& pools, const std::string& site_id);

}  // namespace sk
