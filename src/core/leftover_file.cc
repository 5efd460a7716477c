#include "core/leftover_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/debug_log.h"
#include "core/os_error.h"

namespace sk {

void remove_leftover_file(const std::filesystem::path& path, CodePlace where) noexcept {
  const int saved = errno;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    // Copied at once, since building the log text may change errno before os_error_text() reads
    // it.
    const int error = errno;
    debug_log([&] { return "left " + path.string() + " behind: " + os_error_text(error); }, where);
  }
  errno = saved;
}

void remove_leftover_at(int dir, const std::string& name, CodePlace where) noexcept {
  const int saved = errno;
  if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
    const int error = errno;
    debug_log([&] { return "left " + name + " behind: " + os_error_text(error); }, where);
  }
  errno = saved;
}

}  // namespace sk
