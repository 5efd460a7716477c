#include "jobs/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/file_write.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/unique_fd.h"
#include "ftp/control_connection.h"
#include "ftp/data_connection.h"
#include "jobs/partial_file.h"
#include "jobs/write_behind.h"

namespace sk {
namespace {

// A failure of the local file: the session it happened beside stays usable.
FtpError last_local_error() {
  return local_error(errno);
}

// The outcome of a transfer whose data part ended with `body` and whose closing reply was
// `closing`: the data part's failure, unless that was only local and the closing broke the
// session, which must then not be used again.
FtpStatus first_failure(FtpStatus body, FtpStatus closing) {
  if (body.ok()) return closing;
  if (body.error().kind == FtpError::Kind::Local && !closing.ok() &&
      breaks_connection(closing.error()))
    return closing;
  return body;
}

// How many chunks a download gathers before it writes them to the file (while data keeps
// coming). The data still comes off the connection, is counted and can be cancelled chunk by
// chunk, but the file sees fewer, larger calls, which costs the kernel far less per byte.
constexpr size_t kChunksPerWrite = 8;

// Copies the data connection into `fd` until the server ends the data; `received` counts the
// bytes written. Disk is reserved ahead of each write as `reservation` allows, and written
// back behind it.
FtpStatus pump_down(DataConnection& data, int fd, JobControl& control, uint64_t& received,
                    DiskReservation& reservation) {
  char buffer[kDataChunkSize * kChunksPerWrite];
  size_t held = 0;
  WriteBehind behind{fd, 0};
  auto flush = [&]() -> FtpStatus {
    if (held == 0) return {};
    reserve_ahead(reservation, received);
    if (Status wrote = write_all(fd, std::string_view(buffer, held)); !wrote.ok())
      return local_failure(std::move(wrote).take_error().text, {});
    received += held;
    held = 0;
    write_behind(behind, received);
    return {};
  };
  for (;;) {
    if (control.is_cancelled()) return job_cancelled_error();
    const size_t asked = std::min(kDataChunkSize, sizeof buffer - held);
    auto got = data.read_some(buffer + held, asked);
    if (!got.ok()) return std::move(got).take_error();
    control.add_bytes(*got);
    if (*got == 0) return flush();
    held += *got;
    // A short read means the socket has nothing more for now: what arrived goes to the file
    // before the next wait, so a slow server's data is on disk as it comes.
    if (*got < asked || sizeof buffer - held < kDataChunkSize) {
      if (auto wrote = flush(); !wrote.ok()) return wrote;
    }
  }
}

// RETR into `fd`, emptied first (with disk reserved ahead of the data up to `expected_size`
// when known); `received` counts the bytes written. `next` as download_file's.
FtpStatus receive_counted(PooledConn& conn, const std::string& remote_path, int fd,
                          JobControl& control, std::optional<uint64_t> expected_size,
                          uint64_t& received, const NextDownload& next = {}) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) return last_local_error();
  DiskReservation reservation{fd, expected_size.value_or(0), kReserveStep, 0};
  if (control.is_cancelled()) return job_cancelled_error();
  auto data = open_data_connection(*conn.session, command_line("RETR", remote_path), {150, 125},
                                   {.pipelined = true});
  if (!data.ok()) return std::move(data).take_error();
  FtpStatus body = pump_down(*data, fd, control, received, reservation);
  const bool complete = body.ok() && (!expected_size || received >= *expected_size);
  const std::string next_path = complete && next ? next() : std::string();
  FtpStatus closing = finish_transfer(*conn.session, *data,
                                      next_path.empty() ? "" : command_line("RETR", next_path));
  return first_failure(std::move(body), std::move(closing));
}

// Sends `fd` from its start until it ends; the bytes sent. Each step reads kUploadStep bytes
// and hands them to the socket in one write, preceded by a cancel check and counted once sent
// unless `count` is false. A copy, not sendfile: against a server on this machine sendfile's
// pages reach the server cold from the page cache, and it needed a third more CPU per byte
// (vsftpd writing to tmpfs, 256 MiB: 0.16-0.18 s against 0.12-0.13 s, with the same bound on
// unsent data and sendfile steps of 64 KiB to 1 MiB), which made the upload that much slower;
// the copy costs this process about 0.06 s more CPU per 256 MiB.
FtpResult<uint64_t> pump_up(DataConnection& data, int fd, JobControl& control, bool count) {
  char buffer[kUploadStep];
  uint64_t sent = 0;
  for (;;) {
    if (control.is_cancelled()) return job_cancelled_error();
    ssize_t n = retry_eintr([&] { return ::pread(fd, buffer, sizeof buffer, off_t(sent)); });
    if (n < 0) return last_local_error();
    if (n == 0) return sent;
    const size_t size = static_cast<size_t>(n);
    if (auto wrote = data.write_all({buffer, size}); !wrote.ok())
      return std::move(wrote).take_error();
    if (count) control.add_bytes(size);
    sent += size;
  }
}

// A transfer the server closed before the listed size arrived: the file is not complete.
FtpError short_data(uint64_t received, uint64_t listed) {
  return connection_error("data ended after " + std::to_string(received) + " of " +
                          std::to_string(listed) + " bytes");
}

// send_from of an open file, with its stamp when it did not change while it was sent.
FtpResult<SentFile> send_stamped(PooledConn& conn, const std::string& remote_path, int fd,
                                 JobControl& control) {
  struct stat before;
  if (::fstat(fd, &before) != 0) return last_local_error();
  auto sent = send_from(conn, remote_path, fd, control);
  if (!sent.ok()) return std::move(sent).take_error();
  struct stat after;
  if (::fstat(fd, &after) != 0) return last_local_error();
  SentFile result{*sent, std::nullopt};
  if (same_content_stamp(before, after) && *sent == uint64_t(after.st_size))
    result.unchanged = file_stamp_of(after);
  return result;
}

// download_file on a target whose folder is open.
FtpResult<FileStamp> download_into(PooledConn& conn, const std::string& remote_path,
                                   const SiteItem& target, JobControl& control,
                                   std::optional<uint64_t> listed_size, const NextDownload& next) {
  const int dir = target.dir.get();
  auto partial = download_partial_name(target.name);
  if (!partial) return local_failure(partial.error(), target.path);
  auto file = create_partial_file_at(dir, *partial);
  if (!file) return local_failure(file.error(), target.path);
  uint64_t count = 0;
  FtpStatus received =
      receive_counted(conn, remote_path, file->get(), control, listed_size, count, next);
  if (received.ok() && listed_size && count < *listed_size)
    received = short_data(count, *listed_size);
  if (!received.ok()) {
    file->reset();
    remove_leftover_at(dir, *partial);
    return std::move(received).take_error();
  }
  // The name itself is replaced, a link there as the link: the data never goes through it.
  if (::renameat(dir, partial->c_str(), dir, target.name.c_str()) != 0) return last_local_error();
  struct stat st;
  if (::fstat(file->get(), &st) != 0) return last_local_error();
  if (int close_error = file->close_now(); close_error != 0) return local_error(close_error);
  return file_stamp_of(st);
}

}  // namespace

FtpError job_cancelled_error() {
  return connection_error(kCancelledText);
}

FtpStatus receive_into(PooledConn& conn, const std::string& remote_path, int fd,
                       JobControl& control) {
  uint64_t received = 0;
  return receive_counted(conn, remote_path, fd, control, std::nullopt, received);
}

namespace {

// An upload this small fits the system's socket buffers whole: it is sent without waiting for
// the server's first reply, which is read after the data.
constexpr off_t kEarlyUploadBytes = 64 << 10;

FtpResult<uint64_t> send_once(PooledConn& conn, const std::string& remote_path, int fd,
                              JobControl& control, bool small) {
  if (control.is_cancelled()) return job_cancelled_error();
  auto data = open_data_connection(*conn.session, command_line("STOR", remote_path), {125, 150},
                                   {.pipelined = true, .defer_first_reply = small});
  if (!data.ok()) return std::move(data).take_error();
  // Data sent before the first reply counts once the server has taken it, and a refusal
  // there explains a failed write.
  const bool early = small && data->was_pipelined();
  auto sent = pump_up(*data, fd, control, !early);
  FtpStatus closing = finish_transfer(*conn.session, *data);
  if (early && !closing.ok() && closing.error().kind == FtpError::Kind::UnexpectedReply)
    return std::move(closing).take_error();
  if (!sent.ok()) {
    FtpStatus body = std::move(sent).take_error();
    return first_failure(std::move(body), std::move(closing)).error();
  }
  if (!closing.ok()) return std::move(closing).take_error();
  if (early) control.add_bytes(*sent);
  return sent;
}

}  // namespace

FtpResult<uint64_t> send_from(PooledConn& conn, const std::string& remote_path, int fd,
                              JobControl& control) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return last_local_error();
  const bool small = S_ISREG(st.st_mode) && st.st_size <= kEarlyUploadBytes;
  const bool pipelining = conn.session->pipelines_transfers();
  auto sent = send_once(conn, remote_path, fd, control, small);
  // A server that refused the early command is asked again in the plain order.
  if (!sent.ok() && pipelining && !conn.session->pipelines_transfers() &&
      sent.error().kind == FtpError::Kind::UnexpectedReply)
    sent = send_once(conn, remote_path, fd, control, small);
  return sent;
}

FtpResult<FileStamp> download_file(PooledConn& conn, const std::string& remote_path,
                                   const SiteItem& target, JobControl& control,
                                   std::optional<uint64_t> listed_size, const NextDownload& next) {
  if (control.is_cancelled()) return job_cancelled_error();
  if (has_nul(target.name) || target.name.empty()) return local_error(EINVAL, target.path);
  auto got = download_into(conn, remote_path, target, control, listed_size, next);
  if (!got.ok()) return with_local_path(std::move(got).take_error(), target.path);
  return got;
}

FtpResult<SentFile> upload_file(PooledConn& conn, const std::string& remote_path,
                                const std::string& local_source, JobControl& control) {
  if (has_nul(local_source)) return local_error(EINVAL, local_source);
  auto opened = open_regular_file(local_source, O_RDONLY);
  if (!opened) return local_failure(opened.error(), local_source);
  return upload_open_file(conn, remote_path, opened->get(), local_source, control);
}

FtpResult<SentFile> upload_open_file(PooledConn& conn, const std::string& remote_path, int fd,
                                     const std::string& local_source, JobControl& control) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return local_error(errno, local_source);
  if (S_ISDIR(st.st_mode)) return local_error(EISDIR, local_source);
  auto sent = send_stamped(conn, remote_path, fd, control);
  if (!sent.ok()) return with_local_path(std::move(sent).take_error(), local_source);
  return sent;
}

}  // namespace sk
