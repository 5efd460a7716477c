#include "jobs/job_retry.h"

#include "ftp/pool.h"
#include "ftp/retry.h"
#include "jobs/transfer.h"

namespace sk {

Status run_job_attempts(const JobState& state, const Site& site, JobControl& control,
                        const std::function<FtpStatus(PooledConn&)>& attempt) {
  FtpPools& pools = *state.pools;
  std::string last_error;
  for (int n = 0; n < kPooledAttempts; ++n) {
    if (n > 0) {
      pools.clock->sleep_for(kRetryPauses[n - 1]);
      if (control.is_cancelled()) return fail(kCancelledText);
    }
    auto conn = pool_checkout(pools, *state.secrets, site, /*transfer=*/true, &control.cancelled);
    if (!conn.ok()) return std::move(conn).take_error();
    if (control.is_cancelled()) {  // the wait for the connection may have outlasted the job
      pool_return(pools, site.id, std::move(conn).value(), true);
      return fail(kCancelledText);
    }
    FtpStatus outcome = attempt(*conn);
    conn->last_used = pools.clock->now();
    if (outcome.ok()) {
      pool_return(pools, site.id, std::move(conn).value(), true);
      return {};
    }
    if (control.is_cancelled()) {
      pool_return(pools, site.id, std::nullopt, true);
      return fail(kCancelledText);
    }
    last_error = ftp_error_text(outcome.error());
    if (settle_failed_attempt(pools, site.id, std::move(conn).value(), outcome.error(), true)) {
      return fail(last_error);
    }
  }
  return fail(last_error);
}

}  // namespace sk
