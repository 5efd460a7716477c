// run_with_pooled_conn: the one retry routine around every remote operation, and
// with_pooled_conn, its typed form; the policy is described once, at run_with_pooled_conn.
// Callers: blocking-pool tasks and job threads.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "ftp/connect.h"
#include "ftp/error.h"
#include "ftp/pools.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

inline constexpr int kPooledAttempts = 3;
// The pause before the second and before the third attempt.
inline constexpr std::array<std::chrono::milliseconds, 2> kRetryPauses = {
    std::chrono::milliseconds(400), std::chrono::milliseconds(800)};

// Settles one attempt that failed with `error` on `conn`: a connection that stays sound (a
// reply other than 421 after which the server keeps the session, an invalid address) goes
// back to the pool and the answer is true;
// a broken one is dropped without QUIT, counted out of the pool, and after a 421 or a refused
// connection the pool's cap is lowered; the answer is false.
bool settle_failed_attempt(FtpPools& pools, const std::string& site_id, PooledConn conn,
                           const FtpError& error, bool transfer);

// How a caller that can give up takes part in the retry.
struct RetryStop {
  // Set by the caller to give up: the checkouts and every wait of the operation end soon
  // after, and a failure after it is set drops the connection and answers its own text
  // without another attempt.
  const CancelFlag* cancel = nullptr;
  // The stop hook, when given: asked after each pause, once each connection is in hand and
  // after each failed attempt. An error it answers ends the routine with that error; a
  // connection in hand then goes back to the pool when it is unused, and is dropped after a
  // failure.
  std::function<std::optional<Error>()> stopped;
};

// Runs `op` on pooled connections of `site` (a transfer checkout when `transfer`): each attempt
// checks a connection out, runs `op` and gives the connection back, or drops it when it broke.
// Success answers {}; a failed checkout answers its text at once, and a failure that leaves
// the connection sound (a refusal) its ftp_error_text at once. A failure that broke the
// connection is tried again on a fresh checkout, kPooledAttempts attempts in all with
// kRetryPauses before the second and the third, answering the text of the last. `op` must be
// safe to run again from the start on another connection: it computes everything (the remote
// root too) inside the attempt. `stop` lets a caller that can give up (a job) end the routine
// between the steps.
// `prefer` as pool_checkout's.
Status run_with_pooled_conn(FtpPools& pools, CredentialStore& store, const Site& site,
                            bool transfer, const std::function<FtpStatus(PooledConn&)>& op,
                            const RetryStop& stop = {}, const std::string& prefer = {});

// run_with_pooled_conn for `op` (PooledConn& -> FtpResult<T>), answering its value or the
// routine's error text. `cancel` (a job's flag) is the RetryStop's `cancel`, with no stop hook.
// `prefer` as pool_checkout's.
template <class Op>
auto with_pooled_conn(FtpPools& pools, CredentialStore& store, const Site& site, bool transfer,
                      Op&& op, const CancelFlag* cancel = nullptr, const std::string& prefer = {}) {
  using R = std::invoke_result_t<Op&, PooledConn&>;
  using T = typename R::value_type;
  if constexpr (std::is_void_v<T>) {
    return run_with_pooled_conn(pools, store, site, transfer, std::forward<Op>(op),
                                RetryStop{cancel, {}}, prefer);
  } else {
    std::optional<T> value;
    Status status = run_with_pooled_conn(
        pools, store, site, transfer,
        [&](PooledConn& conn) -> FtpStatus {
          R r = op(conn);
          if (!r.ok()) return std::move(r).take_error();
          value = std::move(r).value();
          return {};
        },
        RetryStop{cancel, {}}, prefer);
    if (!status.ok()) return Result<T>(std::move(status).take_error());
    return Result<T>(std::move(*value));
  }
}

}  // namespace sk
