#include "jobs/job_retry.h"

#include "ftp/retry.h"
#include "jobs/transfer.h"

namespace sk {

Status run_job_attempts(const JobState& state, const Site& site, JobControl& control,
                        const std::function<FtpStatus(PooledConn&)>& attempt,
                        const std::string& prefer) {
  RetryStop stop{&control.cancelled, [&control]() -> std::optional<Error> {
                   if (control.is_cancelled()) return fail(kCancelledText);
                   return std::nullopt;
                 }};
  return run_with_pooled_conn(*state.pools, *state.secrets, site, /*transfer=*/true, attempt, stop,
                              prefer);
}

}  // namespace sk
