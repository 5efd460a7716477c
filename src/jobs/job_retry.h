// The retry routine (run_with_pooled_conn, ftp/retry.h) as a job's network work uses it (its
// transfer tasks and the download walk): on transfer checkouts, with the job's cancel flag as
// its stop. Job threads; blocks on the network and on the pool.
#pragma once

#include <functional>
#include <string>

#include "core/result.h"
#include "ftp/connect.h"
#include "ftp/error.h"
#include "jobs/job_control.h"
#include "jobs/job_state.h"
#include "sites/site.h"

namespace sk {

// Runs `attempt` as run_with_pooled_conn runs it, on transfer connections that carry the
// job's cancel flag, so a cancel also ends a checkout or a wait on a silent server. Once the
// job is cancelled, the routine ends with "Abgebrochen" at its next step: a connection in hand
// then goes back unused, and one whose attempt failed is dropped.
// `prefer`: a transfer command sent ahead for this work; the connection holding it is taken
// when it is idle (pool_checkout).
Status run_job_attempts(const JobState& state, const Site& site, JobControl& control,
                        const std::function<FtpStatus(PooledConn&)>& attempt,
                        const std::string& prefer = {});

}  // namespace sk
