#include "ftp/retry.h"

#include "ftp/pool.h"

namespace sk {

namespace {

// How long a refusal waits to see whether the server hangs up after it. vsftpd answers a
// failure of its own session ("500 OOPS: ...") and ends the session at once, so the close
// follows the reply within moments; what the server refused is then worth another try.
constexpr std::chrono::milliseconds kHangUpWait{10};

bool broke(const PooledConn& conn, const FtpError& error) {
  if (breaks_connection(error)) return true;
  return error.kind == FtpError::Kind::UnexpectedReply && conn.session &&
         conn.session->server_hung_up(kHangUpWait);
}

}  // namespace

bool settle_failed_attempt(FtpPools& pools, const std::string& site_id, PooledConn conn,
                           const FtpError& error, bool transfer) {
  if (!broke(conn, error)) {
    pool_return(pools, site_id, std::move(conn), transfer);
    return true;
  }
  pool_return(pools, site_id, std::nullopt, transfer);
  if (refuses_more_connections(error)) lower_pool_cap(pools, site_id);
  return false;  // `conn` closes here without QUIT
}

Status run_with_pooled_conn(FtpPools& pools, CredentialStore& store, const Site& site,
                            bool transfer, const std::function<FtpStatus(PooledConn&)>& op,
                            const RetryStop& stop, const std::string& prefer) {
  auto stopped = [&]() -> std::optional<Error> {
    return stop.stopped ? stop.stopped() : std::nullopt;
  };
  std::string last_error;
  for (int attempt = 0; attempt < kPooledAttempts; ++attempt) {
    if (attempt > 0) {
      pools.clock->sleep_for(kRetryPauses[attempt - 1]);
      if (auto end = stopped()) return std::move(*end);
    }
    auto conn = pool_checkout(pools, store, site, transfer, stop.cancel, prefer);
    if (!conn.ok()) return std::move(conn).take_error();
    if (auto end = stopped()) {  // the wait for the connection may have outlasted the caller
      pool_return(pools, site.id, std::move(conn).value(), transfer);
      return std::move(*end);
    }
    FtpStatus outcome = op(*conn);
    conn->last_used = pools.clock->now();
    if (outcome.ok()) {
      pool_return(pools, site.id, std::move(conn).value(), transfer);
      return {};
    }
    if (auto end = stopped()) {
      pool_return(pools, site.id, std::nullopt, transfer);
      return std::move(*end);
    }
    last_error = ftp_error_text(outcome.error());
    if (stop.cancel != nullptr && stop.cancel->load()) {
      pool_return(pools, site.id, std::nullopt, transfer);  // a reply may still be on its way
      return fail(last_error);
    }
    if (settle_failed_attempt(pools, site.id, std::move(conn).value(), outcome.error(), transfer)) {
      return fail(last_error);
    }
  }
  return fail(last_error);
}

}  // namespace sk
