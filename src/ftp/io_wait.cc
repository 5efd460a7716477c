/*
 * Turns the idle bound and the deadline into one end time, then polls a socket in slices until
 * that time. Both ways of giving up are reported as Connection errors, recognisable by their text.
 */
#include "ftp/io_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace sk {

std::chrono::steady_clock::time_point IoWait::end_from_now() const {
  const auto now = std::chrono::steady_clock::now();
  // A deadline already past is returned as it is, so wait_ready times out without polling.
  if (deadline - now < idle) return deadline;
  return now + idle;
}

FtpError cancelled_error() {
  return connection_error("operation cancelled");
}

FtpError timed_out_error() {
  return os_connection_error(ETIMEDOUT);
}

bool ended_waiting(const FtpError& error) {
  return error.kind == FtpError::Kind::Connection &&
         (error.detail == timed_out_error().detail || error.detail == cancelled_error().detail);
}

FtpStatus wait_ready(int fd, short events, std::chrono::steady_clock::time_point end,
                     const CancelFlag* cancel) {
  pollfd p{fd, events, 0};
  for (;;) {
    if (cancel != nullptr && cancel->load()) return cancelled_error();
    // Recomputed on each pass, so interrupted polls do not extend the wait. Rounding up keeps 0.4
    // ms from becoming 0 and ending it early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return timed_out_error();
    const auto slice = cancel != nullptr ? std::min(left, kCancelPollInterval) : left;
    const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(slice.count(), 1 << 30)));
    if (rc > 0) return {};
    if (rc < 0 && errno != EINTR) return os_connection_error(errno);
  }
}

}  // namespace sk
