// The transfers of one file on a connection the caller holds: RETR into a local file (through
// a ".twpart" file renamed over the target) and STOR from one. Downloads move in chunks of
// 8192 bytes, uploads in steps of kUploadStep bytes; before each the job's cancel
// flag is read and after it the byte count grows (an upload small enough to go before the
// server's first reply is counted once the server took it).
// After a cancel no transfer command is sent: the flag is read again right before RETR and
// STOR. A failure on the local file or folder is a Local error naming the local path with the
// system's text: the connection stays sound, so it is neither retried nor dropped. Job worker
// threads; blocks on network and disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/file_write.h"
#include "ftp/connect.h"
#include "ftp/error.h"
#include "jobs/job_control.h"
#include "local/site_root.h"
#include "sync/file_stamp.h"

namespace sk {

inline constexpr const char* kCancelledText = "Abgebrochen";

// The error of network work that stopped for the job's cancel: a Connection error
// "Abgebrochen", so the connection it happened on is not used again.
FtpError job_cancelled_error();

// Disk is reserved for a download at most this far ahead of the data that has arrived.
inline constexpr uint64_t kReserveStep = uint64_t(64) << 20;

// Receives the file into its partial file in the target's folder (found beneath the site
// folder by the caller, who also made the folders on the way; download_partial_name:
// "{name}.twpart", or a short hidden name for a long one) and renames that over the name; the
// target's stamp, taken from the file right after the rename. The partial file is always
// created new: whatever a regular file or a link left at its name is removed first (a link as
// the link, never followed), and anything else there fails the transfer. A failed or cancelled
// transfer deletes the partial file and leaves the target untouched; a failed rename keeps the
// partial file. No time is set. With `listed_size`, disk is reserved for the partial file in
// steps of kReserveStep ahead of
// the data, never past that size, and data that ends before that many bytes is a failed
// transfer (a server that closes the data early but still answers 226 would otherwise leave
// a cut-off file).
// `next`, when given, is asked once the data has ended well, before the closing reply is read:
// the remote path of the download this connection is to make next (empty for none), whose
// transfer then goes out ahead (finish_transfer's `next_command`).
using NextDownload = std::function<std::string()>;
FtpResult<FileStamp> download_file(PooledConn& conn, const std::string& remote_path,
                                   const SiteItem& target, JobControl& control,
                                   std::optional<uint64_t> listed_size = std::nullopt,
                                   const NextDownload& next = {});

// What an upload sent: the bytes, and the local file's stamp when nothing changed it while it
// was sent (the same size and modification time before and after, and every byte sent).
struct SentFile {
  uint64_t bytes = 0;
  std::optional<FileStamp> unchanged;
};

// Sends the local file with STOR. A cancel or a failure part-way leaves what arrived on the
// server. No time is set.
FtpResult<SentFile> upload_file(PooledConn& conn, const std::string& remote_path,
                                const std::string& local_source, JobControl& control);
// The same for a file the caller opened (a site file found beneath its folder).
// `local_source` names the file in errors.
FtpResult<SentFile> upload_open_file(PooledConn& conn, const std::string& remote_path, int fd,
                                     const std::string& local_source, JobControl& control);

// The same transfers on an open file, from its start (the file is emptied before a receive).
FtpStatus receive_into(PooledConn& conn, const std::string& remote_path, int fd,
                       JobControl& control);
FtpResult<uint64_t> send_from(PooledConn& conn, const std::string& remote_path, int fd,
                              JobControl& control);

}  // namespace sk
