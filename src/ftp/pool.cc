#include "ftp/pool.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace sk {

namespace {

unsigned effective_limit(const Site& site, unsigned cap) {
  const unsigned limit = site_connection_limit(site);
  return cap == 0 ? limit : std::min(cap, limit);
}

void lower_cap_locked(FtpPool& pool) SK_REQUIRES(pool.lock) {
  if (pool.open == 0) return;
  pool.cap = pool.cap == 0 ? pool.open : std::min(pool.cap, pool.open);
}

void release_slot_locked(FtpPool& pool, bool transfer) SK_REQUIRES(pool.lock) {
  if (pool.open > 0) --pool.open;
  if (transfer && pool.transfers > 0) --pool.transfers;
}

// A connection idle for less than the probe interval (or with a `last_used` in the future)
// is used as it is; an older one must answer NOOP with 200.
bool usable_after_idle(PooledConn& conn, const Clock& clock) {
  if (clock.now() - conn.last_used < kIdleProbeAfter) return true;
  return conn.session->command(command_line("NOOP"), {200}).ok();
}

// The idle connection to take: the one holding the transfer `prefer` sent ahead, else the last
// given back of those holding none, else the last given back of those whose hold has passed.
std::optional<size_t> idle_choice(FtpPool& pool, const std::string& prefer) SK_REQUIRES(pool.lock) {
  const auto now = std::chrono::steady_clock::now();
  std::optional<size_t> plain, expired;
  for (size_t i = pool.idle.size(); i-- > 0;) {
    const FtpSession::TransferAhead ahead = pool.idle[i].session->transfer_ahead();
    if (ahead.command.empty()) {
      if (!plain) plain = i;
    } else if (!prefer.empty() && ahead.command == prefer) {
      return i;
    } else if (!expired && now - ahead.sent_at >= kAheadHold) {
      expired = i;
    }
  }
  return plain ? plain : expired;
}

// Hands the pool's finding about listings by path to a session without one.
void share_listing_way(FtpPool& pool, PooledConn& conn) SK_REQUIRES(pool.lock) {
  ListingWay& way = conn.session->listing_way();
  if (way.by_path == ListingWay::ByPath::Unknown) way.by_path = pool.by_path;
}

// What one pass over the pool's state decided.
enum class Step { Wait, TakeIdle, OpenNew };

// `chosen`: the idle connection to take.
Step next_step(FtpPool& pool, const Site& site, bool transfer, const std::string& prefer,
               size_t& chosen) SK_REQUIRES(pool.lock) {
  const unsigned limit = effective_limit(site, pool.cap);
  if (transfer && limit >= 2 && pool.transfers + 1 >= limit) return Step::Wait;
  if (auto choice = idle_choice(pool, prefer)) {
    chosen = *choice;
    return Step::TakeIdle;
  }
  if (pool.open < limit) return Step::OpenNew;
  return Step::Wait;
}

// True when the server turned the login down for the account itself. ftp_connect answers
// only a text, so this is read from it: "Login fehlgeschlagen" is the prefix it puts before a
// USER/PASS refusal, and a 421 in that reply is how a server says it takes no more sessions.
// Any other failed open while connections are open is taken as the server's limit; a rejected
// login is not, since a wrong password would otherwise lower the cap and wait instead of
// being answered.
bool rejected_login(const std::string& text) {
  return text.starts_with("Login fehlgeschlagen") && text.find("421") == std::string::npos;
}

// After a failed open (the slot already released): whether the caller must see the error.
// Opens still under way decide how many connections the server takes, so the cap is lowered
// only once they have ended; counting them would set it above what the server allows.
bool open_failure_is_final(FtpPool& pool, const std::string& text) SK_REQUIRES(pool.lock) {
  if (rejected_login(text)) return true;
  while (pool.opening != 0) pool.wakeup.wait(pool.lock);
  if (pool.open == 0) return true;
  lower_cap_locked(pool);
  return false;
}

}  // namespace

unsigned site_connection_limit(const Site& site) {
  if (site.connections == 0) return kDefaultSiteConnections;
  return std::min<unsigned>(site.connections, kMaxSiteConnections);
}

std::shared_ptr<FtpPool> site_pool(FtpPools& pools, const std::string& site_id) {
  MutexLock hold(pools.lock);
  auto& slot = pools.by_site[site_id];
  if (!slot) slot = std::make_shared<FtpPool>();
  return slot;
}

Result<PooledConn> pool_checkout(FtpPools& pools, CredentialStore& store, const Site& site,
                                 bool transfer, const CancelFlag* cancel,
                                 const std::string& prefer) {
  auto pool = site_pool(pools, site.id);
  MutexLock hold(pool->lock);
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  for (;;) {
    if (cancelled()) return fail(ftp_error_text(cancelled_error()));
    size_t chosen = 0;
    const Step step = next_step(*pool, site, transfer, prefer, chosen);
    if (step == Step::Wait) {
      if (cancel == nullptr && pool->idle.empty()) {
        pool->wakeup.wait(pool->lock);
      } else {
        pool->wakeup.wait_for(pool->lock, kCancelPollInterval);
      }
      continue;
    }
    if (transfer) ++pool->transfers;
    if (step == Step::TakeIdle) {
      PooledConn conn = std::move(pool->idle[chosen]);
      pool->idle.erase(pool->idle.begin() + static_cast<std::ptrdiff_t>(chosen));
      share_listing_way(*pool, conn);
      hold.unlock();
      conn.session->set_cancel(cancel);
      if (usable_after_idle(conn, *pools.clock)) return conn;
      hold.lock();
      release_slot_locked(*pool, transfer);  // `conn` is dropped without QUIT
      continue;
    }
    ++pool->open;
    ++pool->opening;
    hold.unlock();
    IoWait wait;
    wait.idle = pools.idle_timeout;
    wait.cancel = cancel;
    auto opened = ftp_connect(site, std::nullopt, store, wait);
    hold.lock();
    --pool->opening;
    pool->wakeup.notify_all();
    if (opened.ok()) {
      opened->last_used = pools.clock->now();
      share_listing_way(*pool, *opened);
      return opened;
    }
    release_slot_locked(*pool, transfer);
    // A cancelled open says nothing about the server's limit.
    if (cancelled()) return std::move(opened).take_error();
    if (open_failure_is_final(*pool, opened.error())) return std::move(opened).take_error();
  }
}

void pool_return(FtpPools& pools, const std::string& site_id, std::optional<PooledConn> conn,
                 bool transfer) {
  if (conn) conn->session->set_cancel(nullptr);
  auto pool = site_pool(pools, site_id);
  {
    MutexLock hold(pool->lock);
    if (conn) {
      const ListingWay::ByPath found = conn->session->listing_way().by_path;
      if (found != ListingWay::ByPath::Unknown) pool->by_path = found;
      pool->idle.push_back(std::move(*conn));
    } else if (pool->open > 0) {
      --pool->open;
    }
    if (transfer && pool->transfers > 0) --pool->transfers;
  }
  pool->wakeup.notify_all();
}

void lower_pool_cap(FtpPools& pools, const std::string& site_id) {
  auto pool = site_pool(pools, site_id);
  MutexLock hold(pool->lock);
  lower_cap_locked(*pool);
}

}  // namespace sk
