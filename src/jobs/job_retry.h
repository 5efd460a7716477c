// The retry routine (ftp/retry.h) as a job's network work uses it (its transfer tasks and the
// download walk): each attempt checks a transfer connection out of the site's pool; up to
// three attempts, 400 ms and 800 ms apart, with the job's cancel flag as the stop hook, read
// after each pause, once each connection is in hand and after each failed attempt. Job
// threads; blocks on the network and on the pool.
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

// Runs `attempt` on pooled transfer connections that carry the job's cancel flag, so a cancel
// also ends a checkout or a wait on a silent server. A failed checkout ends at once with its
// text; a connection obtained after the job was cancelled goes back unused and answers
// "Abgebrochen".
// Success returns the connection. A failure after a cancel drops the connection and answers
// "Abgebrochen"; a failure that leaves the connection sound returns it and answers the
// failure's text; any other drops it (lowering the pool's cap after a 421 or a refusal) and
// tries again, answering the last failure's text after the third attempt.
// `prefer`: a transfer command sent ahead for this work; the connection holding it is taken
// when it is idle (pool_checkout).
Status run_job_attempts(const JobState& state, const Site& site, JobControl& control,
                        const std::function<FtpStatus(PooledConn&)>& attempt,
                        const std::string& prefer = {});

}  // namespace sk
