/*
 * Creates files that did not exist before, replaces whole files through a temporary one, and
 * prepares private folders. Temporary files are made either by path or relative to an open folder,
 * with the same name pattern, which is_temp_name recognises and the stale file sweep relies on; a
 * change to the pattern must be made in all of these places. Failures travel as the system's error
 * text.
 */
#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "core/debug_log.h"
#include "core/file_read.h"
#include "core/hex.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/random.h"

namespace sk {
namespace {

// The part of the target's name a temporary name keeps, so that the whole stays within the
// 255 bytes a name may have.
constexpr size_t kTempNameKeep = 200;
// Must stay even: random_hex draws half as many bytes and writes two digits for each, here 8 bytes
// for 16 digits.
constexpr size_t kTempRandomDigits = 16;
// New random names tried when one is taken (which only a file of that very name can cause).
constexpr int kTempNameTries = 8;

// c_str() ends at the first NUL, so without this check a path "a", NUL, "b" would reach the system
// as "a", a different file.
bool has_nul_path(const std::filesystem::path& p) {
  return p.native().find('\0') != std::string::npos;
}

std::string random_hex() {
  unsigned char r[kTempRandomDigits / 2];
  random_bytes(r, sizeof r);
  std::string hex;
  for (unsigned char c : r) append_hex_byte(hex, c);
  return hex;
}

}  // namespace

Result<UniqueFd> create_new_file(const std::filesystem::path& path, mode_t mode) {
  if (has_nul_path(path)) return os_error(EINVAL);
  UniqueFd fd(retry_eintr([&] {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }));
  if (!fd.valid()) return last_os_error();
  return fd;
}

Result<TempFile> create_temp_beside(const std::filesystem::path& target, std::string_view suffix,
                                    mode_t mode) {
  if (has_nul_path(target) || !target.has_filename()) return os_error(EINVAL);
  // With 200 bytes kept, two dots and 16 digits make 218, which leaves 37 of the 255 for the
  // suffix.
  const std::string name = target.filename().string().substr(0, kTempNameKeep);
  for (int attempt = 0;; ++attempt) {
    auto path = target.parent_path() / ("." + name + "." + random_hex() + std::string(suffix));
    auto fd = create_new_file(path, mode);
    if (fd) return TempFile{std::move(path), std::move(*fd)};
    // Only a taken name is worth another try. The error is held as text, so it is compared with
    // the text for EEXIST; on the eighth taken name, when `attempt` is 7, that error goes to the
    // caller.
    const bool taken = fd.error() == os_error_text(EEXIST);
    if (!taken || attempt + 1 == kTempNameTries) return std::move(fd).take_error();
  }
}

// A relative name is looked up from the open descriptor, so the file lands in that folder even if
// the folder has been renamed since.
Result<UniqueFd> create_new_file_at(int dir, const std::string& name, mode_t mode) {
  if (has_nul(name) || name.empty()) return os_error(EINVAL);
  UniqueFd fd(retry_eintr([&] {
    return ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }));
  if (!fd.valid()) return last_os_error();
  return fd;
}

Result<TempFileAt> create_temp_at(int dir, const std::string& target_name, std::string_view suffix,
                                  mode_t mode) {
  if (has_nul(target_name) || target_name.empty()) return os_error(EINVAL);
  const std::string name = target_name.substr(0, kTempNameKeep);
  for (int attempt = 0;; ++attempt) {
    std::string temp = "." + name + "." + random_hex() + std::string(suffix);
    auto fd = create_new_file_at(dir, temp, mode);
    if (fd) return TempFileAt{std::move(temp), std::move(*fd)};
    const bool taken = fd.error() == os_error_text(EEXIST);
    if (!taken || attempt + 1 == kTempNameTries) return std::move(fd).take_error();
  }
}

bool is_temp_name(std::string_view name, std::string_view suffix) {
  const size_t tail = 1 + kTempRandomDigits + suffix.size();  // ".<hex><suffix>"
  // For ".tmp" the tail is 1 + 16 + 4 = 21 bytes, so the shortest match has 23: the leading dot,
  // one byte of name and the tail.
  if (name.size() < 2 + tail || name[0] != '.' || !name.ends_with(suffix)) return false;
  const std::string_view random = name.substr(name.size() - tail, tail - suffix.size());
  if (random[0] != '.') return false;
  for (char c : random.substr(1)) {
    // Upper-case digits are refused, since append_hex_byte writes only lower-case ones.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view content) {
  auto temp = create_temp_beside(target, kTempSuffix, kPrivateFileMode);
  if (!temp) return std::move(temp).take_error();
  Status st;
  // The umask may only have narrowed the mode; the file is the user's to read and write.
  if (::fchmod(temp->fd.get(), kPrivateFileMode) != 0) st = last_os_error();
  // From here each step runs only while `st` is good, so the first error is the one reported.
  if (st) st = write_all(temp->fd.get(), content);
  // The content must be on disk before the rename; otherwise a crash could leave the target's name
  // on a file with missing data.
  if (st && retry_eintr([&] { return ::fsync(temp->fd.get()); }) != 0) st = last_os_error();
  // The close happens even after a failure, but its error counts only when nothing failed earlier.
  if (int err = temp->fd.close_now(); err != 0 && st) st = os_error(err);
  if (st && ::rename(temp->path.c_str(), target.c_str()) != 0) st = last_os_error();
  if (!st) {
    remove_leftover_file(temp->path);
    return st;
  }
  // Make the rename itself durable; a failure here leaves a complete file, so it is logged, not
  // reported.
  auto dir = target.parent_path();
  // A bare file name has an empty parent, which means the current folder.
  UniqueFd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() < 0 || ::fsync(dfd.get()) != 0) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    debug_log([&] {
      return "rename of " + target.string() + " not made durable: " + os_error_text(error);
    });
  }
  return {};
}

Status write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = retry_eintr([&] { return ::write(fd, p, left); });
    if (n < 0) return last_os_error();
    // Without this a write that takes nothing would repeat forever.
    if (n == 0) return fail("failed to write whole buffer");
    // If 4 of 10 bytes were taken, the next round offers the remaining 6.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

Status create_dir_all(const std::filesystem::path& dir) {
  if (has_nul_path(dir)) return os_error(EINVAL);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return os_error(ec.value());
  // create_directories reports no error for an existing non-folder in some cases.
  struct stat st;
  // stat follows links, so a link to a folder is accepted.
  if (::stat(dir.c_str(), &st) != 0) return last_os_error();
  if (!S_ISDIR(st.st_mode)) return os_error(EEXIST);
  return {};
}

Status create_private_dir(const std::filesystem::path& dir) {
  if (has_nul_path(dir)) return os_error(EINVAL);
  const auto parent = dir.parent_path();
  // Parents are made separately so that they get the usual mode. The root is its own parent, hence
  // the second test.
  if (!parent.empty() && parent != dir) {
    if (auto st = create_dir_all(parent); !st) return st;
  }
  // An existing name is no error yet; the stat below decides whether it is a folder.
  if (::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) return last_os_error();
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return last_os_error();
  if (!S_ISDIR(st.st_mode)) return os_error(EEXIST);
  // A new folder got the mode less the umask; an existing one may be open to others.
  const mode_t tight = st.st_mode & S_IRWXU;
  // Mode 0755 becomes 0700, while 0500 stays as it is: the owner's bits are kept, never added to.
  // The mask 07777 also catches the set-id and sticky bits.
  if ((st.st_mode & 07777) != tight && ::chmod(dir.c_str(), tight) != 0) return last_os_error();
  return {};
}

void remove_stale_temp_files(const std::filesystem::path& dir) {
  std::error_code ec;
  // An error on opening or stepping ends the sweep silently, and files not reached stay.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_temp_name(it->path().filename().string(), kTempSuffix)) continue;
    struct stat st;
    // Only a file as write_file_atomic leaves it: never a link, a folder or anything else.
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      remove_leftover_file(it->path());
  }
}

Result<std::string> read_file(const std::filesystem::path& path) {
  if (has_nul_path(path)) return os_error(EINVAL);
  // Links are followed here, unlike in the functions that create files.
  UniqueFd fd(retry_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (fd.get() < 0) return last_os_error();
  return read_to_end(fd.get());
}

}  // namespace sk
