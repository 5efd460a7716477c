// IoWait and wait_ready: the bounds of every wait on an FTP socket. A wait ends when the socket
// is ready, when no byte has moved for the idle bound (the system's time-out text, "Connection
// timed out (os error 110)"), at an absolute deadline (QUIT), or within kCancelPollInterval of
// a set cancel flag. Plain values and pure functions; any thread.
#pragma once

#include <atomic>
#include <chrono>

#include "ftp/error.h"

namespace sk {

// How long a control or data connection may move no byte before it fails.
inline constexpr std::chrono::milliseconds kIdleTimeout{120000};
// How often a wait looks at its cancel flag.
inline constexpr std::chrono::milliseconds kCancelPollInterval{200};

// Set once by a cancel, never cleared; read by every wait that was given it.
using CancelFlag = std::atomic<bool>;

struct IoWait {
  std::chrono::milliseconds idle = kIdleTimeout;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const CancelFlag* cancel = nullptr;  // not owned; none: only the bounds end a wait

  bool cancelled() const { return cancel != nullptr && cancel->load(); }
  // When a wait that starts now must end: the idle bound from now, or the deadline if sooner.
  std::chrono::steady_clock::time_point end_from_now() const;
};

// The Connection error of a wait ended by its cancel flag: "operation cancelled".
FtpError cancelled_error();
// The Connection error of a wait that reached its bound: ETIMEDOUT's system text.
FtpError timed_out_error();

// True for the two errors above: a wait that ended without a word from the peer.
bool ended_waiting(const FtpError& error);

// Waits until `fd` is ready for `events` (POLLIN or POLLOUT; an error or hang-up counts as
// ready, so the next call on the socket reports it), or until `end`, or until `cancel` is set.
FtpStatus wait_ready(int fd, short events, std::chrono::steady_clock::time_point end,
                     const CancelFlag* cancel);

}  // namespace sk
