#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "core/os_error.h"
#include "core/unique_fd.h"

namespace sk {
namespace {

bool has_nul_path(const std::filesystem::path& p) {
  return p.native().find('\0') != std::string::npos;
}

}  // namespace

Status write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& tmp,
                            std::string_view content) {
  if (has_nul_path(target) || has_nul_path(tmp)) return os_error(EINVAL);
  UniqueFd fd(retry_eintr([&] { return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }));
  if (fd.get() < 0) return last_os_error();
  if (auto st = write_all(fd.get(), content); !st) return st;
  if (retry_eintr([&] { return ::fsync(fd.get()); }) != 0) return last_os_error();
  if (::close(fd.release()) != 0) return last_os_error();
  if (::rename(tmp.c_str(), target.c_str()) != 0) return last_os_error();
  // Make the rename itself durable; a failure here leaves a complete file and is not reported.
  auto dir = target.parent_path();
  UniqueFd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() >= 0) (void)::fsync(dfd.get());
  return {};
}

Status write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = retry_eintr([&] { return ::write(fd, p, left); });
    if (n < 0) return last_os_error();
    if (n == 0) return fail("failed to write whole buffer");
    p += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view content) {
  auto tmp = target;
  tmp += ".tmp";
  return write_file_replacing(target, tmp, content);
}

Status create_dir_all(const std::filesystem::path& dir) {
  if (has_nul_path(dir)) return os_error(EINVAL);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return os_error(ec.value());
  // create_directories reports no error for an existing non-folder in some cases.
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return last_os_error();
  if (!S_ISDIR(st.st_mode)) return os_error(EEXIST);
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  if (has_nul_path(path)) return os_error(EINVAL);
  UniqueFd fd(retry_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (fd.get() < 0) return last_os_error();
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::read(fd.get(), buf, sizeof buf); });
    if (n < 0) return last_os_error();
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace sk
