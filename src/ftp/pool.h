// FtpPool and its checkout and return: one site's logged-in connections, its connection limit,
// the one connection kept free for browsing while transfers run, the NOOP probe of connections
// idle for 45 seconds, and the cap learned when the server refuses further connections.
// Callers: blocking-pool tasks and job threads (checkout may wait and always does network
// work without holding a lock); pool_return from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mutex.h"
#include "core/result.h"
#include "ftp/connect.h"
#include "ftp/listing_way.h"
#include "ftp/pools.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

struct FtpPool {
  Mutex lock;
  CondVar wakeup;  // paired with lock; woken by returns and failed opens
  std::vector<PooledConn> idle SK_GUARDED_BY(lock);  // a stack: the last given back goes first
  unsigned open SK_GUARDED_BY(lock) = 0;             // connections that exist, idle or checked out
  unsigned opening SK_GUARDED_BY(lock) = 0;          // of `open`, those still being opened
  unsigned transfers SK_GUARDED_BY(lock) = 0;        // connections checked out for transfers
  unsigned cap SK_GUARDED_BY(lock) = 0;              // limit learned from refusals; 0 means none
  // Whether the server lists a folder by its path, as the first of the site's sessions to find
  // out found it (ListingWay::by_path): a session handed out without a finding of its own
  // starts from it, so only one of them pays for the check.
  ListingWay::ByPath by_path SK_GUARDED_BY(lock) = ListingWay::ByPath::Unknown;
};

inline constexpr unsigned kDefaultSiteConnections = 4;
inline constexpr unsigned kMaxSiteConnections = 10;
inline constexpr std::chrono::seconds kIdleProbeAfter{45};
inline constexpr std::chrono::seconds kAheadHold{1};

// The site's limit: its `connections`, 4 for 0, never more than 10.
unsigned site_connection_limit(const Site& site);

// The site's pool, created empty when missing. The registry lock is held only for the lookup.
std::shared_ptr<FtpPool> site_pool(FtpPools& pools, const std::string& site_id);

// A connection for `site`: an idle one (probed with NOOP when idle for 45 s or more; one that
// fails the probe is replaced silently) or a new one from ftp_connect with the stored
// password and the pools' idle bound. Waits without a time limit while the pool is full, and
// a transfer checkout also while it would take the last connection that browsing can use. A
// refused new connection while others are open lowers the cap and waits for one of them; a
// rejected login, or a failure with no other connection open, is returned as ftp_connect's
// text. With `cancel`, the connection handed out carries it (FtpSession::set_cancel), and a
// set flag ends the checkout within kCancelPollInterval, also while it waits or connects.
// Of the idle connections, the one whose transfer sent ahead is `prefer` goes first, then those
// with none (FtpSession::transfer_ahead()). One whose transfer went out ahead less than
// kAheadHold ago is kept for the work it was sent for, which comes back for it at once; after
// that anyone may take it (the transfer is then given up).
Result<PooledConn> pool_checkout(FtpPools& pools, CredentialStore& store, const Site& site,
                                 bool transfer, const CancelFlag* cancel = nullptr,
                                 const std::string& prefer = {});

// Gives a checked-out connection back for reuse (its cancel flag cleared), or with none
// records that it was dropped. `transfer` is the flag of the checkout. Wakes all waiters;
// `last_used` is not touched.
void pool_return(FtpPools& pools, const std::string& site_id, std::optional<PooledConn> conn,
                 bool transfer);

// Lowers the site's cap to the number of its open connections, when any are open.
void lower_pool_cap(FtpPools& pools, const std::string& site_id);

}  // namespace sk
